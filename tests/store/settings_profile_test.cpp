/*
 * Writes settings as a configuration profile and checks what comes back, or the reasons for
 * refusing to write it. Most tests pass through writtenAndRead, which parses the XML into a
 * dictionary again, and then forcedSettings, which descends to the innermost dictionary of
 * settings. Both report a failure themselves and return an empty dictionary. The round-trip test
 * carries the result further, through JSON text into the reader of managed settings, while the
 * refusal test calls settingsProfileXml directly because there a refusal is the expected outcome.
 * The tests share no state; each builds its own settings and names.
 */
#include "store/settings_profile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "store/managed_settings.h"
#include "store/setting_keys.h"
#include "store/settings_edit.h"
#include "store/store_paths.h"
#include "util/property_list_json.h"

namespace quillon {
namespace {

// Each call draws new UUIDs, so a test that compares them must keep the value it got and pass that
// same one to the writer.
ProfileNames names(std::string displayName = "Quillon for the studio") {
  return {.identifier = "com.example.quillon",
          .displayName = std::move(displayName),
          .profileUuid = Uuid::random(),
          .payloadUuid = Uuid::random()};
}

// Starts from acceptable names, so that the identifier is the only thing the writer can object to.
ProfileNames identifiedAs(std::string identifier) {
  ProfileNames named = names();
  named.identifier = std::move(identifier);
  return named;
}

// Settings unlike the defaults in every group and kind of value.
QuillonSettings tuned() {
  QuillonSettings settings;
  settings.schedule.isEnabled = true;
  settings.schedule.mode = BackupSchedule::Mode::calendar;
  settings.schedule.intervalHours = 6;
  // The later time stands first, 20:15 before 08:05, so the profile's list and the settings' JSON
  // form are compared on a list that is not in ascending order.
  settings.schedule.times = {TimeOfDay{20, 15}, TimeOfDay{8, 5}};
  settings.schedule.weekdays = {2, 4, 6};
  settings.schedule.hasQuietHours = true;
  // Quiet hours that run over midnight, from 22:00 to 06:30.
  settings.schedule.quietStart = TimeOfDay{22, 0};
  settings.schedule.quietEnd = TimeOfDay{6, 30};
  settings.snapshots.isEnabled = true;
  settings.snapshots.maxCount = 7;
  settings.snapshots.minFreeGB = 40;
  return settings;
}

// The written profile as the platform's reader reads it back.
PropertyList::Dictionary writtenAndRead(const QuillonSettings& settings, const std::vector<std::string>& keys,
                                        const ProfileNames& profileNames) {
  const auto xml = settingsProfileXml(settings, keys, profileNames, agentIdentifier);
  // ADD_FAILURE and a return take the place of ASSERT here, since a fatal assertion needs a
  // function that returns void.
  if (!xml) {
    ADD_FAILURE() << xml.error().description;
    return {};
  }
  const auto read = parsePropertyList(*xml);
  if (!read || !read->as<PropertyList::Dictionary>()) {
    ADD_FAILURE() << (read ? "not a dictionary" : read.error().description) << "\n" << *xml;
    return {};
  }
  // A copy, since the parsed tree ends with this function.
  return *read->as<PropertyList::Dictionary>();
}

// Null means that the key is missing or that its value has another type, so one check for null
// covers both. The dictionary must outlive the use of the pointer.
template <typename T>
const T* member(const PropertyList::Dictionary& dictionary, std::string_view key) {
  const PropertyList* found = entry(dictionary, key);
  return found == nullptr ? nullptr : found->as<T>();
}

// The payload keys that Apple's reference requires of the profile and of
// each payload, each of its type, and the UUID well-formed.
void expectCommonKeys(const PropertyList::Dictionary& payload, std::string_view type, std::string_view identifier) {
  // Each check for null stands before the dereference of the same member; as a fatal assertion it
  // leaves this function at once when the key is missing or of the wrong type.
  ASSERT_NE(member<std::string>(payload, "PayloadType"), nullptr);
  EXPECT_EQ(*member<std::string>(payload, "PayloadType"), type);
  ASSERT_NE(member<std::int64_t>(payload, "PayloadVersion"), nullptr);
  EXPECT_EQ(*member<std::int64_t>(payload, "PayloadVersion"), 1);
  ASSERT_NE(member<std::string>(payload, "PayloadIdentifier"), nullptr);
  EXPECT_EQ(*member<std::string>(payload, "PayloadIdentifier"), identifier);
  ASSERT_NE(member<std::string>(payload, "PayloadUUID"), nullptr);
  EXPECT_TRUE(Uuid::parse(*member<std::string>(payload, "PayloadUUID")).has_value())
      << *member<std::string>(payload, "PayloadUUID");
}

// The mcx_preference_settings of the one payload's one Forced entry for the
// agent's domain, checking each level's shape on the way.
PropertyList::Dictionary forcedSettings(const PropertyList::Dictionary& profile) {
  const auto* content = member<PropertyList::Array>(profile, "PayloadContent");
  // The order of the conditions matters: front() may be called only once the array is known to be
  // there and to hold an element.
  if (content == nullptr || content->size() != 1 || !content->front().as<PropertyList::Dictionary>()) {
    ADD_FAILURE() << "PayloadContent is not an array of one dictionary";
    return {};
  }
  const auto& payload = *content->front().as<PropertyList::Dictionary>();
  const auto* domains = member<PropertyList::Dictionary>(payload, "PayloadContent");
  if (domains == nullptr || domains->size() != 1) {
    ADD_FAILURE() << "the payload's PayloadContent is not a dictionary of one domain";
    return {};
  }
  const auto* domain = member<PropertyList::Dictionary>(*domains, agentIdentifier);
  // A missing domain makes forced null too, so the first condition below ends the check before
  // domain->size() is reached.
  const auto* forced = domain == nullptr ? nullptr : member<PropertyList::Array>(*domain, "Forced");
  if (forced == nullptr || domain->size() != 1 || forced->size() != 1 ||
      !forced->front().as<PropertyList::Dictionary>()) {
    ADD_FAILURE() << "the domain does not hold Forced alone, an array of one dictionary";
    return {};
  }
  const auto* settings =
      member<PropertyList::Dictionary>(*forced->front().as<PropertyList::Dictionary>(), "mcx_preference_settings");
  if (settings == nullptr) {
    ADD_FAILURE() << "Forced holds no mcx_preference_settings dictionary";
    return {};
  }
  // Returned by value, so the result stays valid when the caller passed a temporary profile, as
  // the tests below do.
  return *settings;
}

TEST(SettingsProfile, HoldsApplesRequiredKeysAtEachLevelWithTheirTypes) {
  // Kept in a variable because both random UUIDs are compared with the profile's further down.
  const ProfileNames profileNames = names();
  const auto profile = writtenAndRead(tuned(), {}, profileNames);
  expectCommonKeys(profile, "Configuration", "com.example.quillon");
  ASSERT_NE(member<std::string>(profile, "PayloadDisplayName"), nullptr);
  EXPECT_EQ(*member<std::string>(profile, "PayloadDisplayName"), "Quillon for the studio");
  EXPECT_EQ(*member<std::string>(profile, "PayloadUUID"), profileNames.profileUuid.text());

  const auto* content = member<PropertyList::Array>(profile, "PayloadContent");
  ASSERT_TRUE(content != nullptr && content->size() == 1);
  const auto* payload = content->front().as<PropertyList::Dictionary>();
  ASSERT_NE(payload, nullptr);
  // The payload's identifier is the profile's with ".settings" added.
  expectCommonKeys(*payload, "com.apple.ManagedClient.preferences", "com.example.quillon.settings");
  EXPECT_EQ(*member<std::string>(*payload, "PayloadUUID"), profileNames.payloadUuid.text());
  // An empty list of keys asks for every setting, so the count must be that of settingKeys.
  EXPECT_EQ(forcedSettings(profile).size(), settingKeys.size());
}

// A Mac with this profile and a Linux machine whose managed file holds the
// same keys must force the same values: the forced dictionary, as the
// managed file's JSON object, holds each key's value in the settings' own
// JSON form.
TEST(SettingsProfile, ForcedSettingsRoundTripThroughTheManagedFileForm) {
  const QuillonSettings settings = tuned();
  // The expected values, nested by group and then by member, whereas the forced dictionary is flat
  // with dotted keys.
  const Json form = toJson(settings);
  // The named keys are given in another order than the expected ones; both sides are compared as
  // sets, so the order in the profile does not matter here.
  const struct {
    const char* name;
    std::vector<std::string> keys;
    std::set<std::string> expected;
  } cases[] = {
      {"every key", {}, {}},
      {"named keys",
       {"snapshots.maxCount", "schedule.times", "schedule.quietStart"},
       {"schedule.quietStart", "schedule.times", "snapshots.maxCount"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto forced = forcedSettings(writtenAndRead(settings, c.keys, names()));
    const auto managed = jsonValue(PropertyList(forced));
    ASSERT_TRUE(managed.has_value());
    // The managed file's text, read again as that file is.
    const Json file = Json::parse(managed->dump());
    ASSERT_TRUE(file.is_object());
    std::set<std::string> keys;
    for (const auto& [path, value] : file.items()) {
      keys.insert(path);
      const SettingKey* key = settingKeyNamed(path);
      ASSERT_NE(key, nullptr) << path;
      // The key snapshots.maxCount, for example, is looked up as the member maxCount of the group
      // snapshots, where tuned() has 7.
      EXPECT_EQ(value, form.at(std::string(key->group)).at(std::string(key->member))) << path;
    }
    std::set<std::string> expected = c.expected;
    // The row with no keys takes its expectation from settingKeys, so a setting added there is
    // covered without a change to the table.
    if (c.keys.empty()) {
      for (const SettingKey& key : settingKeys) expected.insert(key.path());
    }
    EXPECT_EQ(keys, expected);

    // And the managed file's own reader forces each key at the settings'
    // value, finding nothing wrong.
    const ManagedReading reading = parseManagedSettings(managed->dump());
    EXPECT_TRUE(reading.problems.empty());
    EXPECT_EQ(std::set<std::string>(reading.forced.paths.begin(), reading.forced.paths.end()), expected);
    // The forced values are laid over default settings, so a tuned value that differs from its
    // default can have come only through the profile. Only the expected paths are compared; in the
    // row of named keys the others stay at their defaults.
    const QuillonSettings applied = reading.forced.appliedTo(QuillonSettings{});
    for (const std::string& path : expected) EXPECT_EQ(settingText(applied, path), settingText(settings, path)) << path;
  }
}

TEST(SettingsProfile, DisplayNamesKeepTheirCharacters) {
  // The first name has a character beyond the 16-bit range, the second has characters that XML
  // text must escape, and the third has spaces at its ends and in a row that a reader or writer
  // might trim or fold.
  for (const std::string name : {"R\u00e9glages de l\u2019\u00e9quipe \u2014 \u6771\u4eac \U0001F4BE",
                                 "Backups & <snapshots>", "  two  spaces  "}) {
    SCOPED_TRACE(name);
    const auto profile = writtenAndRead(tuned(), {"schedule.isEnabled"}, names(name));
    ASSERT_NE(member<std::string>(profile, "PayloadDisplayName"), nullptr);
    EXPECT_EQ(*member<std::string>(profile, "PayloadDisplayName"), name);
  }
}

// The reasons are sought as parts of one description, so a row with several of them shows that the
// writer collects all its objections and does not stop at the first.
TEST(SettingsProfile, RefusesWithEveryReason) {
  QuillonSettings faulty = tuned();
  // Zero hours is the one fault in these settings. It counts only when the interval is among the
  // forced keys, by name or through an empty list.
  faulty.schedule.intervalHours = 0;
  const Uuid shared = Uuid::random();
  // The key schedule.intervalHour lacks one letter of a real setting and so draws a suggestion. In
  // the last row the name holds the control character U+0007, which XML 1.0 does not allow even
  // when escaped, so the writer has to refuse it.
  const struct {
    const char* name;
    QuillonSettings settings;
    std::vector<std::string> keys;
    ProfileNames profileNames;
    std::vector<std::string> reasons;
  } cases[] = {
      {"a key that is no setting",
       tuned(),
       {"schedule.intervalHour", "snapshots.bogus"},
       names(),
       {"there is no setting schedule.intervalHour (did you mean schedule.intervalHours?)",
        "there is no setting snapshots.bogus"}},
      {"a key given twice",
       tuned(),
       {"snapshots.maxCount", "snapshots.maxCount"},
       names(),
       {"snapshots.maxCount is given more than once"}},
      {"a forced value the check finds fault with",
       faulty,
       {"schedule.intervalHours"},
       names(),
       {"schedule.intervalHours: "}},
      {"every key, one of them faulty", faulty, {}, names(), {"schedule.intervalHours: "}},
      {"an identifier with a space",
       tuned(),
       {},
       identifiedAs("com.example my profile"),
       {"the identifier \"com.example my profile\" is not reverse-DNS"}},
      {"an identifier with an empty part",
       tuned(),
       {},
       identifiedAs("com..example"),
       {"the identifier \"com..example\" is not reverse-DNS"}},
      {"no identifier, no display name, one UUID",
       tuned(),
       {},
       ProfileNames{.identifier = "", .displayName = "", .profileUuid = shared, .payloadUuid = shared},
       {"the identifier \"\" is not reverse-DNS", "the display name is empty",
        "the profile and its payload have one UUID"}},
      {"a display name XML cannot hold", tuned(), {}, names("bell\a"), {"is not one XML can hold"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto xml = settingsProfileXml(c.settings, c.keys, c.profileNames, agentIdentifier);
    ASSERT_FALSE(xml.has_value());
    for (const std::string& reason : c.reasons) {
      // Only this part of the text is fixed; for a faulty value that is the path and colon, and
      // the wording after it is free to change.
      EXPECT_NE(xml.error().description.find(reason), std::string::npos) << xml.error().description;
    }
  }
}

// The counterpart of the faulty rows above: the same interval of zero is no obstacle when only
// snapshots.maxCount is forced.
TEST(SettingsProfile, AFaultOfAKeyLeftOutIsNoneOfTheProfiles) {
  QuillonSettings settings = tuned();
  settings.schedule.intervalHours = 0;
  const auto forced = forcedSettings(writtenAndRead(settings, {"snapshots.maxCount"}, names()));
  // The whole dictionary is compared, so this also shows that the faulty key was not written. The
  // number must be a std::int64_t, the type in which integers are read back from the profile.
  EXPECT_EQ(forced, (PropertyList::Dictionary{{"snapshots.maxCount", PropertyList(std::int64_t{7})}}));
}

}  // namespace
}  // namespace quillon
