// The written profile as libplist itself reads it, apart from the project's
// reader and its checks: the tree, the types of Apple's keys and of each
// forced value.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "store/setting_keys.h"
#include "store/settings_profile.h"
#include "store/store_paths.h"
#include "util/libplist.h"

namespace quillon {
namespace {

// The type is checked before the value is asked for, so a missing key or a node of another type
// yields a marker text that fails the comparison.
std::string textOf(plist_t node) {
  if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return "(not a string)";
  char* value = nullptr;
  plist_get_string_val(node, &value);
  // plist_get_string_val hands out a heap copy that the caller must free; the owner frees it once
  // the text has been copied into the result.
  const libplist::OwnedText owned(value);
  return owned ? std::string(owned.get()) : std::string();
}

// Zero stands for a missing node and for one of another type as well, so this tells something only
// against an expected value other than zero, as 1, 5 and 12 are below.
std::uint64_t integerOf(plist_t node) {
  std::uint64_t value = 0;
  if (node != nullptr && plist_get_node_type(node) == libplist::kInteger) plist_get_uint_val(node, &value);
  return value;
}

// The node type each kind of setting must have in the written file: a time of day is a dictionary,
// and both kinds of list are arrays.
plist_type typeOf(const SettingKey& key) {
  switch (key.kind()) {
    case SettingKey::Kind::flag:
      return PLIST_BOOLEAN;
    case SettingKey::Kind::integer:
      return libplist::kInteger;
    case SettingKey::Kind::mode:
      return PLIST_STRING;
    case SettingKey::Kind::timeOfDay:
      return PLIST_DICT;
    case SettingKey::Kind::times:
    case SettingKey::Kind::weekdays:
      return PLIST_ARRAY;
  }
  // No value read from a file has this type, so a kind without a case above fails the comparison.
  return PLIST_NONE;
}

TEST(SettingsProfileLibplist, ReadsTheTreeAppleDocumentsWithEveryValueOfItsType) {
  QuillonSettings settings;
  settings.schedule.intervalHours = 12;
  settings.snapshots.maxCount = 5;
  // Characters of two and three bytes in UTF-8, so a wrong encoding on the way out or in shows.
  const std::string name = "Sauvegardes \u00e0 l\u2019\u00e9cole \u2014 \u6771\u4eac";
  const ProfileNames names{.identifier = "org.example.school",
                           .displayName = name,
                           .profileUuid = Uuid::random(),
                           .payloadUuid = Uuid::random()};
  const auto xml = settingsProfileXml(settings, {}, names, agentIdentifier);
  ASSERT_TRUE(xml.has_value()) << xml.error().description;
  // The root owns the whole tree. The nodes fetched from it below are borrowed: they are not freed
  // here and must not be used after the root is gone.
  const libplist::Owned root = libplist::read(*xml);
  ASSERT_NE(root, nullptr) << *xml;
  ASSERT_EQ(plist_get_node_type(root.get()), PLIST_DICT);

  EXPECT_EQ(textOf(plist_dict_get_item(root.get(), "PayloadType")), "Configuration");
  EXPECT_EQ(integerOf(plist_dict_get_item(root.get(), "PayloadVersion")), 1u);
  EXPECT_EQ(textOf(plist_dict_get_item(root.get(), "PayloadIdentifier")), "org.example.school");
  EXPECT_EQ(textOf(plist_dict_get_item(root.get(), "PayloadUUID")), names.profileUuid.text());
  EXPECT_EQ(textOf(plist_dict_get_item(root.get(), "PayloadDisplayName")), name);

  plist_t content = plist_dict_get_item(root.get(), "PayloadContent");
  ASSERT_TRUE(content != nullptr && plist_get_node_type(content) == PLIST_ARRAY);
  ASSERT_EQ(plist_array_get_size(content), 1u);
  plist_t payload = plist_array_get_item(content, 0);
  ASSERT_EQ(plist_get_node_type(payload), PLIST_DICT);
  EXPECT_EQ(textOf(plist_dict_get_item(payload, "PayloadType")), "com.apple.ManagedClient.preferences");
  EXPECT_EQ(integerOf(plist_dict_get_item(payload, "PayloadVersion")), 1u);
  EXPECT_EQ(textOf(plist_dict_get_item(payload, "PayloadIdentifier")), "org.example.school.settings");
  EXPECT_EQ(textOf(plist_dict_get_item(payload, "PayloadUUID")), names.payloadUuid.text());

  // The key PayloadContent appears at two levels with different types: an array of payloads in the
  // profile, a dictionary of preference domains in the payload.
  plist_t domains = plist_dict_get_item(payload, "PayloadContent");
  ASSERT_TRUE(domains != nullptr && plist_get_node_type(domains) == PLIST_DICT);
  plist_t domain = plist_dict_get_item(domains, std::string(agentIdentifier).c_str());
  ASSERT_TRUE(domain != nullptr && plist_get_node_type(domain) == PLIST_DICT);
  plist_t forced = plist_dict_get_item(domain, "Forced");
  ASSERT_TRUE(forced != nullptr && plist_get_node_type(forced) == PLIST_ARRAY);
  ASSERT_EQ(plist_array_get_size(forced), 1u);
  plist_t preferences = plist_dict_get_item(plist_array_get_item(forced, 0), "mcx_preference_settings");
  ASSERT_TRUE(preferences != nullptr && plist_get_node_type(preferences) == PLIST_DICT);
  // The count and the lookup of each key together prove that the dictionary holds every setting
  // and nothing else.
  EXPECT_EQ(plist_dict_get_size(preferences), settingKeys.size());
  for (const SettingKey& key : settingKeys) {
    SCOPED_TRACE(key.path());
    // The whole dotted path is one flat key here, not a group dictionary with a member inside.
    plist_t value = plist_dict_get_item(preferences, key.path().c_str());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(plist_get_node_type(value), typeOf(key));
  }
  EXPECT_EQ(integerOf(plist_dict_get_item(preferences, "schedule.intervalHours")), 12u);
  EXPECT_EQ(integerOf(plist_dict_get_item(preferences, "snapshots.maxCount")), 5u);
}

}  // namespace
}  // namespace quillon
