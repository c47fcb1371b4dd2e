#include "store/setting_keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quillon {
namespace {

// The table names exactly the members of the settings' JSON form: each key
// reaches the member at its path, and together they reach every member.
TEST(SettingKeys, EachKeyNamesTheMemberAtItsPathInTheJsonForm) {
  const Json defaults = toJson(QuillonSettings());
  std::size_t members = 0;
  for (const auto& [group, object] : defaults.items()) members += object.size();
  EXPECT_EQ(settingKeys.size(), members);
  for (const SettingKey& key : settingKeys) {
    SCOPED_TRACE(key.path());
    QuillonSettings settings;
    const SettingField field = key.field(settings);
    if (field.flag) *field.flag = !*field.flag;
    if (field.integer) *field.integer += 1000;
    if (field.mode) *field.mode = BackupSchedule::Mode::calendar;
    if (field.time) field.time->minute += 1;
    if (field.times) field.times->push_back({1, 2});
    if (field.weekdays) field.weekdays->erase(1);
    Json changed = toJson(settings);
    const Json::json_pointer pointer("/" + std::string(key.group) + "/" + std::string(key.member));
    ASSERT_TRUE(changed.contains(pointer));
    EXPECT_NE(changed[pointer], defaults[pointer]);
    changed[pointer] = defaults[pointer];
    EXPECT_EQ(changed, defaults) << "only the key's own member changes";
    EXPECT_EQ(settingKeyNamed(key.path()), &key);
  }
  for (const char* path : {"schedule.nothing", "schedule", "schedule.", ".isEnabled", "snapshots.intervalHours"}) {
    EXPECT_EQ(settingKeyNamed(path), nullptr) << path;
  }
  EXPECT_EQ(settingPath<&BackupSchedule::intervalHours>(), "schedule.intervalHours");
  EXPECT_EQ(settingPath<&SnapshotPolicy::minFreeGB>(), "snapshots.minFreeGB");
}

// The manual of the settings file describes the member of every key.
TEST(SettingKeys, TheManualDescribesEveryKey) {
  std::ifstream in(std::string(QUILLON_TEST_DATA_DIR) + "/../../man/quillon-settings.5");
  std::stringstream manual;
  manual << in.rdbuf();
  ASSERT_FALSE(manual.str().empty());
  for (const SettingKey& key : settingKeys) {
    SCOPED_TRACE(key.path());
    EXPECT_NE(manual.str().find(".BR " + std::string(key.member) + " \""), std::string::npos);
  }
}

}  // namespace
}  // namespace quillon
