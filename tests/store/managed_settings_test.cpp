// The organization's settings: the flat keys' form, the values it refuses
// and why, and their precedence over the person's own.

#include "store/managed_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/setting_keys.h"
#include "store/settings_edit.h"

namespace quillon {
namespace {

TEST(ManagedSettings, ReadsEveryKeyOfTheTableInTheFormOfSettingsJson) {
  // Every key, each with a value other than its default, written as the
  // person's file writes it.
  QuillonSettings chosen;
  chosen.schedule = {.isEnabled = true,
                     .mode = BackupSchedule::Mode::calendar,
                     .intervalHours = 6,
                     .times = {{7, 5}, {18, 30}},
                     .weekdays = {2, 6},
                     .requiresPower = true,
                     .waitsForIdle = true,
                     .idleMinutes = 15,
                     .hasQuietHours = true,
                     .quietStart = {22, 0},
                     .quietEnd = {6, 45}};
  chosen.snapshots = {.isEnabled = true,
                      .limitsCount = true,
                      .maxCount = 12,
                      .limitsAge = true,
                      .maxAgeHours = 48,
                      .keepsFreeSpace = true,
                      .minFreeGB = 30};
  // toJson nests the members by group, while the managed form is flat. The loop copies
  // file["schedule"]["intervalHours"] to flat["schedule.intervalHours"] and so on, going by
  // settingKeys, so the table decides what is tested.
  const Json file = toJson(chosen);
  Json flat = Json::object();
  for (const SettingKey& key : settingKeys) flat[key.path()] = file[std::string(key.group)][std::string(key.member)];

  const ManagedReading reading = parseManagedSettings(flat.dump());

  // The part after << is evaluated only when the expectation fails, and then there is a first
  // problem for front() to return.
  EXPECT_TRUE(reading.problems.empty()) << reading.problems.front().where << ": " << reading.problems.front().what;
  ASSERT_EQ(reading.forced.paths.size(), settingKeys.size());
  for (std::size_t i = 0; i < settingKeys.size(); ++i) EXPECT_EQ(reading.forced.paths[i], settingKeys[i].path());
  // Applied to the defaults, the forced values must rebuild the settings they were taken from; a
  // key that is read but applied to the wrong member would show here.
  EXPECT_EQ(reading.forced.appliedTo(QuillonSettings()), chosen);
}

TEST(ManagedSettings, ForcesOnlyItsOwnKeysAndLeavesThePersonsOthers) {
  QuillonSettings own;
  own.schedule.isEnabled = true;
  own.schedule.intervalHours = 3;
  own.snapshots.maxCount = 40;
  const ManagedReading reading =
      parseManagedSettings(R"({"schedule.intervalHours": 24, "snapshots.maxCount": 5, "snapshots.isEnabled": true})");
  ASSERT_TRUE(reading.problems.empty());
  // The paths come in the order of the table, not of the text, where snapshots.isEnabled stands
  // last.
  EXPECT_EQ(reading.forced.paths,
            (std::vector<std::string>{"schedule.intervalHours", "snapshots.isEnabled", "snapshots.maxCount"}));
  EXPECT_TRUE(reading.forced.manages("snapshots.maxCount"));
  EXPECT_FALSE(reading.forced.manages("schedule.isEnabled"));

  // The organization's 24 replaces the person's 3 and its 5 replaces 40, while schedule.isEnabled,
  // which is not forced, stays on.
  QuillonSettings expected = own;
  expected.schedule.intervalHours = 24;
  expected.snapshots.maxCount = 5;
  expected.snapshots.isEnabled = true;
  EXPECT_EQ(reading.forced.appliedTo(own), expected);
}

TEST(ManagedSettings, IgnoresEachInvalidValueAndSaysWhy) {
  // A problem holds the place, the reason and the allowed values. The last is filled for a value
  // out of range or a mode that doesn't exist, and empty when the type is wrong, where the reason
  // already names what is expected.
  const struct {
    const char* name;
    // An unknown key close to a known one gets a suggestion (intervalHour lacks one letter), while
    // a bare group name gets none.
    const char* text;
    // One bad element costs the whole list: with weekdays [1, 9] the valid 1 isn't used either. A
    // bad time is placed by its index, as in schedule.times[0].hour. The upper bound of 8760 hours
    // is 365 days of 24.
    std::vector<SettingsProblem> problems;
  } cases[] = {
      {"a text for a number",
       R"({"schedule.intervalHours": "24"})",
       {{"schedule.intervalHours", "\"24\" is a string, not a whole number; the organization's value is ignored", ""}}},
      {"a number for a switch",
       R"({"schedule.isEnabled": 1})",
       {{"schedule.isEnabled", "1 is a number, not true or false; the organization's value is ignored", ""}}},
      {"a mode that is none",
       R"({"schedule.mode": "hourly"})",
       {{"schedule.mode", "\"hourly\" is no mode; the organization's value is ignored",
         "\"interval\" or \"calendar\""}}},
      {"a time as a text",
       R"({"schedule.quietStart": "22:00"})",
       {{"schedule.quietStart",
         "\"22:00\" is a string, not an object with \"hour\" and \"minute\"; the organization's value is ignored",
         ""}}},
      {"a real number that is not whole",
       R"({"snapshots.maxCount": 2.5})",
       {{"snapshots.maxCount", "2.5 is a number, not a whole number; the organization's value is ignored", ""}}},
      {"an interval of none",
       R"({"schedule.intervalHours": 0})",
       {{"schedule.intervalHours",
         "an interval below 1 hour starts a backup at every start of the agent; the organization's value is ignored",
         "1 to 8760"}}},
      {"an interval beyond a year",
       R"({"schedule.intervalHours": 8761})",
       {{"schedule.intervalHours",
         "an interval above a year leaves the Mac without a scheduled backup for longer than that; the "
         "organization's value is ignored",
         "1 to 8760"}}},
      {"a count limit of none",
       R"({"snapshots.maxCount": 0})",
       {{"snapshots.maxCount",
         "a count limit below 1 deletes every local snapshot; the organization's value is ignored", "1 or more"}}},
      {"a weekday no week has",
       R"({"schedule.weekdays": [1, 9]})",
       {{"schedule.weekdays", "9 is no weekday: it never matches; the organization's value is ignored",
         "1 (Sunday) to 7 (Saturday)"}}},
      {"a time no clock shows",
       R"({"schedule.times": [{"hour": 25, "minute": 0}]})",
       {{"schedule.times[0].hour",
         "25 is an hour no clock shows: this time never comes; the organization's value is ignored", "0 to 23"}}},
      {"an unknown key, near a known one",
       R"({"schedule.intervalHour": 24})",
       {{"schedule.intervalHour", "there is no such setting (did you mean schedule.intervalHours?); it is ignored",
         ""}}},
      {"a nested group, not a flat key",
       R"({"schedule": {"intervalHours": 24}})",
       {{"schedule", "there is no such setting; it is ignored", ""}}},
      {"not an object",
       R"([{"schedule.intervalHours": 24}])",
       {{"", "the organization's settings are not an object of settings keys, so none of them is used", ""}}},
      {"not JSON",
       "{\"schedule.intervalHours\": 24,\n}",
       {{"line 2, column 1",
         "syntax error while parsing object key - unexpected '}'; expected string literal, so none of the "
         "organization's settings is used",
         ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ManagedReading reading = parseManagedSettings(c.text);
    EXPECT_EQ(reading.problems, c.problems);
    // No row has a valid setting beside the faulty one, so nothing may be left in force.
    EXPECT_TRUE(reading.forced.empty());
  }
}

TEST(ManagedSettings, KeepsTheValidValuesBesideAnInvalidOne) {
  const ManagedReading reading =
      parseManagedSettings(R"({"schedule.intervalHours": -1, "snapshots.maxCount": 5, "snapshots.maxAgeHöurs": 1})");
  // The two bad members don't take the good one with them, unlike an error in the JSON itself or a
  // top level that isn't an object, which leaves nothing in force.
  EXPECT_EQ(reading.forced.paths, std::vector<std::string>{"snapshots.maxCount"});
  ASSERT_EQ(reading.problems.size(), 2U);
  // The unknown key is reported before the invalid value, although it stands last in the text.
  EXPECT_EQ(reading.problems[0].where, "snapshots.maxAgeHöurs");
  EXPECT_EQ(reading.problems[1].where, "schedule.intervalHours");
  QuillonSettings own;
  own.schedule.intervalHours = 12;
  // A refused value forces nothing, so the person's 12 stands.
  EXPECT_EQ(reading.forced.appliedTo(own).schedule.intervalHours, 12);
}

TEST(ManagedSettings, TakesOnlyWhatTheMacSaysIsForcedBothBeforeAndAfterTheValue) {
  // Builds the answer in member order: the forced flag as asked before the value, the value, and
  // the flag as asked again after it.
  const auto answer = [](bool before, bool after, PropertyList value) {
    return ForcedPreference{"snapshots.maxCount", before, std::move(value), after};
  };
  // The flag is asked on both sides of the value because a profile may come or go in between; a
  // value seen with only one yes may be the person's own and must not be enforced.
  const struct {
    const char* name;
    ForcedPreference answer;
    std::vector<std::string> forced;
  } cases[] = {
      {"forced both times", answer(true, true, PropertyList(std::int64_t{5})), {"snapshots.maxCount"}},
      {"forced only before: the profile went meanwhile", answer(true, false, PropertyList(std::int64_t{5})), {}},
      {"forced only after: the profile came meanwhile", answer(false, true, PropertyList(std::int64_t{5})), {}},
      {"the person's own preference", answer(false, false, PropertyList(std::int64_t{5})), {}},
      {"a whole real number, as the JSON form takes it", answer(true, true, PropertyList(5.0)), {"snapshots.maxCount"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ManagedReading reading = managedSettingsOf(std::vector{c.answer});
    EXPECT_EQ(reading.forced.paths, c.forced);
    // A value that isn't forced is passed over without a problem being reported.
    EXPECT_TRUE(reading.problems.empty());
  }
  // Forced both times but without a value, so there is nothing to apply.
  const ForcedPreference forcedAbsent{"snapshots.maxCount", true, std::nullopt, true};
  EXPECT_TRUE(managedSettingsOf(std::vector{forcedAbsent}).forced.empty());
}

TEST(ManagedSettings, ReadsTheMacsPropertyListValuesInTheFileForm) {
  using Dictionary = PropertyList::Dictionary;
  using Array = PropertyList::Array;
  // A time is a dictionary of two whole numbers, matching the object with "hour" and "minute" of
  // the JSON form.
  const auto time = [](std::int64_t hour, std::int64_t minute) {
    return PropertyList(Dictionary{{"hour", PropertyList(hour)}, {"minute", PropertyList(minute)}});
  };
  // The five values up to quietEnd have a counterpart in the JSON form. A date and raw data have
  // none, so the last two are refused while the others stay in force.
  const std::vector<ForcedPreference> answers = {
      {"schedule.isEnabled", true, PropertyList(true), true},
      {"schedule.mode", true, PropertyList(std::string("calendar")), true},
      {"schedule.times", true, PropertyList(Array{time(9, 0), time(17, 30)}), true},
      {"schedule.weekdays", true, PropertyList(Array{PropertyList(std::int64_t{2}), PropertyList(std::int64_t{4})}),
       true},
      {"schedule.quietEnd", true, time(7, 15), true},
      {"snapshots.maxAgeHours", true, PropertyList(Instant::fromUnixSeconds(0)), true},
      {"snapshots.minFreeGB", true, PropertyList(PropertyList::Data{"\x01"}), true},
  };
  const ManagedReading reading = managedSettingsOf(answers);
  const QuillonSettings settings = reading.forced.appliedTo(QuillonSettings());
  EXPECT_TRUE(settings.schedule.isEnabled);
  EXPECT_EQ(settings.schedule.mode, BackupSchedule::Mode::calendar);
  EXPECT_EQ(settingText(settings, "schedule.times"), "09:00,17:30");
  // Days count from 1 for Sunday, so 2 and 4 are Monday and Wednesday.
  EXPECT_EQ(settingText(settings, "schedule.weekdays"), "Mon,Wed");
  EXPECT_EQ(settingText(settings, "schedule.quietEnd"), "07:15");
  // The allowed range is given here even though the type is at fault, unlike for a wrong type in
  // the JSON text.
  EXPECT_EQ(reading.problems,
            (std::vector<SettingsProblem>{
                {"snapshots.maxAgeHours",
                 "the profile's value is no value of a setting; the organization's value is ignored", "1 or more"},
                {"snapshots.minFreeGB",
                 "the profile's value is no value of a setting; the organization's value is ignored", "0 or more"}}));
}

TEST(ManagedSettings, RefusalNamesTheKey) {
  EXPECT_EQ(managedRefusal("schedule.intervalHours"),
            "schedule.intervalHours is set by your organization and can't be changed here");
  // Setting the source is enough, since the rest of the message comes from the problem.
  const ManagedReading reading = {.source = "/etc/quillon/managed.json"};
  // Source, place and reason are joined by colons, and the allowed values follow in brackets.
  EXPECT_EQ(managedProblemText(reading, {"snapshots.maxCount", "too few", "1 or more"}),
            "/etc/quillon/managed.json: snapshots.maxCount: too few (allowed: 1 or more)");
}

}  // namespace
}  // namespace quillon
