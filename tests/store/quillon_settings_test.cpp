#include "store/quillon_settings.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(QuillonSettings, NeedsTheAgentWhenEitherPartIsEnabled) {
  const struct {
    bool schedule;
    bool snapshots;
    bool needsAgent;
  } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "schedule " << c.schedule << ", snapshots " << c.snapshots);
    QuillonSettings settings;
    settings.schedule.isEnabled = c.schedule;
    settings.snapshots.isEnabled = c.snapshots;
    EXPECT_EQ(settings.needsAgent(), c.needsAgent);
  }
}

TEST(QuillonSettingsJson, RoundTripsAndComparesBothParts) {
  QuillonSettings settings;
  settings.schedule.mode = BackupSchedule::Mode::calendar;
  settings.schedule.times = {TimeOfDay{7, 5}, TimeOfDay{23, 59}};
  settings.snapshots.maxCount = 9;
  const auto read = QuillonSettings::fromJson(toJson(settings));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, settings);
  EXPECT_NE(*read, QuillonSettings());
  QuillonSettings otherPolicy = settings;
  otherPolicy.snapshots.minFreeGB = 51;
  EXPECT_NE(otherPolicy, settings);
}

TEST(QuillonSettingsJson, FailsAsAWholeWhenEitherPartFails) {
  const Json valid = toJson(QuillonSettings());
  const struct {
    const char* name;
    Json value;
    const char* error;
  } cases[] = {
      {"only the schedule", Json{{"schedule", valid["schedule"]}}, "No value for the member \"snapshots\""},
      {"only the policy", Json{{"snapshots", valid["snapshots"]}}, "No value for the member \"schedule\""},
      {"policy lacks a member",
       [&] {
         Json value = valid;
         value["snapshots"].erase("minFreeGB");
         return value;
       }(),
       "No value for the member \"minFreeGB\""},
      {"schedule is null",
       [&] {
         Json value = valid;
         value["schedule"] = nullptr;
         return value;
       }(),
       "The member \"schedule\" is null"},
      {"policy is an array",
       [&] {
         Json value = valid;
         value["snapshots"] = Json::array();
         return value;
       }(),
       "Expected an object for \"snapshots\""},
      {"not an object", Json::array(), "Expected a member of an object for \"schedule\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = QuillonSettings::fromJson(c.value);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().description, c.error);
  }
  Json extra = valid;
  extra["theme"] = "dark";
  EXPECT_EQ(QuillonSettings::fromJson(extra), QuillonSettings());
}

}  // namespace
}  // namespace quillon
