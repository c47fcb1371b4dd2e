/*
 * Fixes which problems the settings check reports, in which words and in which order.
 * checkSettings judges settings that already exist; readSettings starts from text and returns the
 * settings, if they could be read, together with the problems. A syntax error or a member of the
 * wrong shape leaves no settings, while unknown members and suspicious values are reported beside
 * settings that remain usable. readSettingsFile adds the file access in front. Most tests compare
 * whole SettingsProblem values of place, description and allowed range, so a change of wording or
 * order shows up here.
 */
#include "store/settings_check.h"
#include "util/utf8.h"

#include <gtest/gtest.h>

#include "support/temporary_folder.h"

namespace quillon {
namespace {

// The later tests parse this text and alter it, or drop its opening brace to put a member in
// front, so it must stay an object with nothing before that brace.
const std::string kValid = toJson(QuillonSettings()).dump();

TEST(SettingsCheck, TheDefaultsHaveNothingToSay) {
  EXPECT_TRUE(checkSettings(QuillonSettings()).empty());
  const SettingsReading reading = readSettings(kValid);
  EXPECT_EQ(reading.settings, QuillonSettings());
  EXPECT_TRUE(reading.problems.empty());
}

TEST(SettingsCheck, NamesEverySuspiciousValueWithItsAllowedRange) {
  QuillonSettings settings;
  settings.schedule.mode = BackupSchedule::Mode::calendar;
  // The interval is reported although the mode is calendar, so a value is checked even while the
  // mode doesn't use it.
  settings.schedule.intervalHours = 0;
  // The first time is fine and the second is wrong in both fields, which gives two problems under
  // times[1]; the index counts from 0. With one good time left, nothing is said about a calendar
  // without times.
  settings.schedule.times = {{12, 30}, {-1, 60}};
  // Two bad weekdays give three problems: one for each value, and one because no day from 1 to 7
  // remains for the calendar.
  settings.schedule.weekdays = {0, 8};
  settings.schedule.idleMinutes = -1;
  settings.schedule.quietEnd = {24, 0};
  settings.snapshots.maxCount = 0;
  settings.snapshots.maxAgeHours = -5;
  settings.snapshots.minFreeGB = -1;
  // The problems follow the members, schedule first and snapshots after, and the vectors are
  // compared element by element, so the order is part of what is tested.
  const std::vector<SettingsProblem> expected = {
      {"schedule.intervalHours", "an interval below 1 hour starts a backup at every start of the agent", "1 to 8760"},
      {"schedule.times[1].hour", "-1 is an hour no clock shows: this time never comes", "0 to 23"},
      {"schedule.times[1].minute", "60 is a minute no clock shows: this time never comes", "0 to 59"},
      {"schedule.weekdays", "0 is no weekday: it never matches", "1 (Sunday) to 7 (Saturday)"},
      {"schedule.weekdays", "8 is no weekday: it never matches", "1 (Sunday) to 7 (Saturday)"},
      {"schedule.weekdays", "a calendar schedule without weekdays never backs up", "at least one of 1 to 7"},
      {"schedule.idleMinutes", "a negative idle time never waits", "0 or more"},
      {"schedule.quietEnd.hour", "24 is an hour no clock shows: quiet hours never begin", "0 to 23"},
      {"snapshots.maxCount", "a count limit below 1 deletes every local snapshot", "1 or more"},
      {"snapshots.maxAgeHours", "an age limit below 1 hour deletes every local snapshot", "1 or more"},
      {"snapshots.minFreeGB", "a negative amount of free space is never missing", "0 or more"},
  };
  EXPECT_EQ(checkSettings(settings), expected);
}

// The longest interval is a year; a free-space goal may reach the startup
// disk's capacity (in bytes, whole gigabytes allowed), and is not checked
// when the capacity is unknown.
TEST(SettingsCheck, IntervalsBeyondAYearAndFreeSpaceBeyondTheDiskAreRefused) {
  const std::string interval = "an interval above a year leaves the Mac without a scheduled backup for longer than that";
  const auto beyondDisk = [](std::int64_t gigabytes) {
    return std::to_string(gigabytes) +
           " GB is more than the startup disk holds: asking for that much free space would delete every local "
           "snapshot, so the agent asks for none";
  };
  // 365 days of 24 hours make 8760, the last interval allowed. The capacity counts in whole
  // gigabytes of 10^9 bytes, rounded down: 500'999'999'999 bytes allow 500, so 501 is refused. A
  // capacity of 0 is a known one and allows 0 to 0, unlike nullopt, which lifts the limit.
  // INT64_MAX gigabytes would overflow if converted to bytes.
  const struct {
    std::int64_t intervalHours;
    std::int64_t minFreeGB;
    std::optional<std::int64_t> capacity;
    std::vector<SettingsProblem> expected;
  } cases[] = {
      {8760, 500, 500'000'000'000, {}},
      {8761, 50, 500'000'000'000, {{"schedule.intervalHours", interval, "1 to 8760"}}},
      {INT64_MAX, 50, std::nullopt, {{"schedule.intervalHours", interval, "1 to 8760"}}},
      {4, 501, 500'999'999'999, {{"snapshots.minFreeGB", beyondDisk(501), "0 to 500"}}},
      {4, 100000, 494'384'795'648, {{"snapshots.minFreeGB", beyondDisk(100000), "0 to 494"}}},
      {4, INT64_MAX, 494'384'795'648, {{"snapshots.minFreeGB", beyondDisk(INT64_MAX), "0 to 494"}}},
      {4, 100000, std::nullopt, {}},
      {4, 1, 0, {{"snapshots.minFreeGB", beyondDisk(1), "0 to 0"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.intervalHours) + " hours, " + std::to_string(c.minFreeGB) + " GB");
    QuillonSettings settings;
    settings.schedule.intervalHours = c.intervalHours;
    settings.snapshots.minFreeGB = c.minFreeGB;
    EXPECT_EQ(checkSettings(settings, c.capacity), c.expected);
    // The same settings sent through text must give the same problems, so readSettings has to pass
    // the capacity on and add nothing of its own.
    EXPECT_EQ(readSettings(toJson(settings).dump(), c.capacity).problems, c.expected);
  }
}

// Both ends of the hour, minute and weekday ranges are used, and the lowest allowed value of the
// other numbers. No capacity is passed, so the upper end of the free space isn't tested here.
TEST(SettingsCheck, TheEdgesOfEachRangeAreFine) {
  QuillonSettings settings;
  settings.schedule.mode = BackupSchedule::Mode::calendar;
  settings.schedule.intervalHours = 1;
  settings.schedule.times = {{0, 0}, {23, 59}};
  settings.schedule.weekdays = {1, 7};
  settings.schedule.idleMinutes = 0;
  settings.snapshots.maxCount = 1;
  settings.snapshots.maxAgeHours = 1;
  settings.snapshots.minFreeGB = 0;
  EXPECT_TRUE(checkSettings(settings).empty());
  // Without times only a calendar schedule is stuck.
  settings.schedule.times.clear();
  // Everything else is still in range, so the one problem is the empty list of times.
  EXPECT_EQ(checkSettings(settings).size(), 1u);
  settings.schedule.mode = BackupSchedule::Mode::interval;
  EXPECT_TRUE(checkSettings(settings).empty());
}

TEST(SettingsCheck, SyntaxErrorsGetALineAndColumn) {
  const struct {
    const char* text;
    const char* where;
  } cases[] = {
      {"", "line 1, column 1"},
      {"{\n  \"schedule\" : ,", "line 2, column 16"},
      {"{\"a\":\n\n   tru }", "line 3, column 7"},
      {"{} x", "line 1, column 4"},
      {"{\"a\":\"\xff\"}", "line 1, column 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const SettingsReading reading = readSettings(c.text);
    EXPECT_FALSE(reading.settings);
    // Parsing ends at the first error, so there is one problem, and its index may be used below
    // only once this size is certain.
    ASSERT_EQ(reading.problems.size(), 1u);
    EXPECT_EQ(reading.problems[0].where, c.where);
    EXPECT_FALSE(reading.problems[0].what.empty());
  }
}

// The parser's message quotes the last bytes it read, which can stop inside
// a character; the problem text stays valid UTF-8 all the same.
TEST(SettingsCheck, ASyntaxErrorInsideACharacterIsShownAsValidText) {
  // The key ends at column 4, and the next character takes two bytes, of which the parser reads
  // the first at column 5 before it stops.
  const SettingsReading reading = readSettings("{\"a\"\xc3\xa9:1}");
  ASSERT_EQ(reading.problems.size(), 1u);
  EXPECT_EQ(reading.problems[0].where, "line 1, column 5");
  EXPECT_TRUE(isValidUtf8(reading.problems[0].what)) << reading.problems[0].what;
  // The half character appears as U+FFFD right after the quoted key, so it is replaced and not
  // silently dropped.
  EXPECT_NE(reading.problems[0].what.find("\"a\"\uFFFD"), std::string::npos) << reading.problems[0].what;
}

TEST(SettingsCheck, ShapeProblemsNameTheMemberPath) {
  Json document = Json::parse(kValid);
  // Each entry is broken in its own way: no minute, an hour given as a string, and a number in
  // place of an object. All three are reported, so one bad entry doesn't end the check of the
  // list.
  document["schedule"]["times"] = Json::parse(R"([{"hour": 1}, {"hour": "2", "minute": 0}, 3])");
  document["schedule"]["weekdays"] = Json::parse(R"([1, 2.5])");
  document["schedule"]["isEnabled"] = nullptr;
  document["snapshots"].erase("minFreeGB");
  // The name differs from the real member only in the case of its last letter. Names are matched
  // exactly, so this gives two problems: minFreeGB is missing and minFreeGb is unknown.
  document["snapshots"]["minFreeGb"] = 50;
  document["extra"] = true;
  const SettingsReading reading = readSettings(document.dump());
  EXPECT_FALSE(reading.settings);
  // Unknown members come after all problems of the known ones, even when they sit in the same
  // group. The third field is empty where no range is given, as for a flag.
  const std::vector<SettingsProblem> expected = {
      {"schedule.isEnabled", "null is null, not true or false", ""},
      {"schedule.times[0].minute", "missing", ""},
      {"schedule.times[1].hour", "\"2\" is a string, not a whole number", ""},
      {"schedule.times[2]", "3 is a number, not an object with \"hour\" and \"minute\"", ""},
      {"schedule.weekdays[1]", "2.5 is a number, not a whole number", ""},
      {"snapshots.minFreeGB", "missing", "0 or more"},
      {"extra", "unknown member: the agent ignores it", ""},
      {"snapshots.minFreeGb", "unknown member: the agent ignores it", ""},
  };
  EXPECT_EQ(reading.problems, expected);
}

TEST(SettingsCheck, UnknownMembersAloneLeaveTheSettingsReadable) {
  Json document = Json::parse(kValid);
  document["snapshots"]["maxCount"] = 0;
  document["schedule"]["note"] = "mine";
  const SettingsReading reading = readSettings(document.dump());
  // The count of 0 is kept in the settings that were read; the check reports it but doesn't put
  // the default in its place.
  QuillonSettings expected;
  expected.snapshots.maxCount = 0;
  EXPECT_EQ(reading.settings, expected);
  ASSERT_EQ(reading.problems.size(), 2u);
  EXPECT_EQ(reading.problems[0].where, "schedule.note");
  EXPECT_EQ(reading.problems[1].where, "snapshots.maxCount");
}

TEST(SettingsCheck, AFileThatIsMissingIsNoReadingAndOneThatCannotBeReadIsAProblem) {
  testing::TemporaryFolder folder;
  // Nothing has been created yet. An absent file gives an empty result and not a problem, so a
  // caller can tell "no settings yet" from "settings that can't be read".
  EXPECT_FALSE(readSettingsFile(folder.path() / "settings.json"));
  // A folder in the file's place can't be read as a file under any account, whereas removed
  // permissions wouldn't stop a test run as root.
  std::filesystem::create_directory(folder.path() / "settings.json");
  const auto unreadable = readSettingsFile(folder.path() / "settings.json");
  ASSERT_TRUE(unreadable);
  EXPECT_FALSE(unreadable->settings);
  ASSERT_EQ(unreadable->problems.size(), 1u);
  EXPECT_NE(unreadable->problems[0].what.find("settings.json"), std::string::npos) << unreadable->problems[0].what;
  folder.write("valid.json", kValid);
  EXPECT_EQ(readSettingsFile(folder.path() / "valid.json")->settings, QuillonSettings());
}

// A settings file nested 100 000 levels deep used to overflow the stack
// when the check showed the value (nlohmann's dump recurses), so the
// companion crashed on the very file it is there to help repair. Wherever
// the nesting sits, the check now says what it says of any other value.
TEST(SettingsCheck, NestingOfAnyDepthIsShownInShort) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // A long value is shown by its beginning and an ellipsis: 37 brackets of one byte and three
  // bytes for U+2026, 40 bytes in all.
  const std::string shownDeep = std::string(37, '[') + "\u2026";
  // The document is written with the project's writer: nlohmann's dump
  // would overflow the stack here, as would a copy of the deep value.
  const auto withMember = [&](const char* group, const char* member, const std::string& value) {
    Json document = Json::parse(kValid);
    // Dereferencing the temporary result lets the deep value be moved into the document. Keeping
    // the result in a named variable and assigning from that would copy it. The value must be
    // valid JSON, since the result isn't checked.
    document[group][member] = *parseJson(value);
    return encodeCompact(document);
  };
  // Only the unknown member leaves the settings readable. The deep time is wrapped in one more
  // pair of brackets so that it becomes entry 0 of the list, and a problem with the whole file has
  // an empty place because there is no member to name.
  const struct {
    const char* name;
    std::string text;
    bool readable;
    SettingsProblem problem;
  } cases[] = {
      {"as the mode", withMember("schedule", "mode", deep), false,
       {"schedule.mode", shownDeep + " is no mode", "\"interval\" or \"calendar\""}},
      {"as a flag", withMember("snapshots", "isEnabled", deep), false,
       {"snapshots.isEnabled", shownDeep + " is an array, not true or false", ""}},
      {"as a time", withMember("schedule", "times", "[" + deep + "]"), false,
       {"schedule.times[0]", shownDeep + " is an array, not an object with \"hour\" and \"minute\"", ""}},
      {"as a member the agent ignores", "{\"deep\":" + deep + "," + kValid.substr(1), true,
       {"deep", "unknown member: the agent ignores it", ""}},
      {"as the whole file", deep, false, {"", shownDeep + " is an array, not an object", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SettingsReading reading = readSettings(c.text);
    EXPECT_EQ(reading.settings.has_value(), c.readable);
    ASSERT_FALSE(reading.problems.empty());
    // Only the first problem is compared, so a row may report more after it.
    EXPECT_EQ(reading.problems.front(), c.problem);
  }
}

}  // namespace
}  // namespace quillon
