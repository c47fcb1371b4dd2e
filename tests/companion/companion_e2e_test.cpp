// The real `quillon` executable against the fake tool of the agent's
// end-to-end tests, with a temporary HOME, TZ and LANG, and a clock fixed
// through QUILLON_E2E_NOW.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>

#include "store/setting_keys.h"
#include "store/settings_edit.h"
#include "store/store.h"
#include "support/agent_folder.h"
#include "system/system_state.h"
#include "util/iso8601.h"
#include "util/json.h"
#include "util/property_list.h"
#include "util/utf8.h"
#include "util/uuid.h"
#include "util/version.h"

namespace quillon {
namespace {

// Time Machine's last backup at 09:00Z on the day of kNow.
const char* const kPreferences = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>AutoBackup</key><false/><key>Destinations</key><array><dict>
<key>SnapshotDates</key><array><date>2026-12-16T09:00:00Z</date></array></dict></array></dict></plist>
)";
// Noon UTC is 07:00 in New York and 13:00 in Berlin, so an expected text can be checked by adding
// the zone's offset. It is three hours after the backup in kPreferences: an interval of 4 hours is
// not yet over, one of 1 hour is.
const char* const kNow = "2026-12-16T12:00:00Z";
// The attempt at 10:00 is later than Time Machine's backup at 09:00, so the interval counts from
// the attempt. The spacing matters too: one test compares the file with this text byte for byte
// after runs that must not touch it.
const char* const kState =
    "{\n  \"lastAttempt\" : \"2026-12-16T10:00:00Z\",\n  \"lastCheck\" : \"2026-12-16T11:55:00Z\",\n"
    "  \"lastCleanup\" : \"2026-12-16T11:00:00Z\"\n}";

// What a child process gets as LANG and TZ. Both pointers are to string literals, so a Locale can
// be copied freely into the tables of cases.
struct Locale {
  const char* lang;
  const char* zone;
};
// Five hours behind UTC in December: 14:00Z reads 9:00 AM. The expected texts have U+202F, a
// narrow no-break space, before AM and PM, and a plain space there would fail the comparison.
const Locale kAmerican{"en_US.UTF-8", "America/New_York"};
// One hour ahead of UTC in winter, so 14:00Z reads 15:00.
const Locale kGerman{"de_DE.UTF-8", "Europe/Berlin"};
// The same offset as Berlin in these tests, so a difference between the German and the French text
// comes from the language alone.
const Locale kFrench{"fr_FR.UTF-8", "Europe/Paris"};
// Nine hours ahead of UTC: a backup at 09:00Z reads 18:00 on the same day.
const Locale kJapanese{"ja_JP.UTF-8", "Asia/Tokyo"};

// The base class supplies the temporary folder, the environment of the child processes, the
// store's path and the helpers for settings, files and tool calls. GoogleTest builds a new fixture
// for each test, so files and variables don't pass from one test to the next, but within one test
// they stay until changed. Here run() starts the agent and quillon() the companion.
class Companion : public ::testing::Test, protected testing::AgentFolder {
 protected:
  // Runs before each test's body, so a test that needs another last backup or another time simply
  // overwrites the file or the variable afterwards.
  Companion() {
    folder.write("fake/com.apple.TimeMachine.plist", kPreferences);
    environment["QUILLON_E2E_NOW"] = kNow;
  }

  // Waits for the companion to end and returns its exit status and both output streams. The
  // environment is passed as it is at the time of the call, including a LANG and TZ left by the
  // other overload.
  testing::AgentRun quillon(const std::vector<std::string>& arguments) const {
    return testing::runProgram(QUILLON_E2E_COMPANION, arguments, folder.path(), environment);
  }
  // Stores the locale in the shared environment before it runs the program, which is why this
  // overload is not const. Later calls without a locale keep using the last one given here, so the
  // order of calls in a test can decide the language and zone of its texts.
  testing::AgentRun quillon(const std::vector<std::string>& arguments, const Locale& locale) {
    environment["LANG"] = locale.lang;
    environment["TZ"] = locale.zone;
    return quillon(arguments);
  }
  // Writes straight into the folder that the member store names, past the program's own locks and
  // checks. That is how tests get damaged files and values that the set command would refuse.
  void writeStore(const std::string& name, const std::string& text) const {
    folder.write("home/.local/share/Quillon/" + name, text);
  }
  // A function that returns a value can't use the ASSERT macros, so a text that doesn't parse is
  // recorded as a failure, with the text itself, and a null value goes back to the caller.
  static Json parsed(const std::string& text) {
    auto value = parseJson(text);
    EXPECT_TRUE(value) << text;
    return value ? *value : Json();
  }
  // Opens the same folder inside the test process, so that a test can read the settings as the
  // program's own code does, or take the program's lock itself.
  Store storeOf() const { return Store(store); }
};

// The schedule is on and the snapshots are off. The later of 09:00Z and 10:00Z plus 4 hours makes
// the next backup 14:00Z, which must read 9:00 AM in New York and 15:00 in Berlin, while the words
// around the dates stay English.
TEST_F(Companion, StatusSaysWhatTheAgentWouldDoInEitherLocale) {
  settings(true, false);
  writeStore("state.json", kState);
  const struct {
    Locale locale;
    std::string expected;
  } cases[] = {
      {kAmerican,
       "Backups: every 4 hours, on mains power only\nNext backup: 12/16/2026, 9:00\u202FAM\n"
       "Last backup: 12/16/2026, 4:00\u202FAM\nLast attempt: 12/16/2026, 5:00\u202FAM\nLast check: 12/16/2026, "
       "6:55\u202FAM\n"
       "Last cleanup: 12/16/2026, 6:00\u202FAM\n"
       "Snapshots: off (when on: keep at most 2 snapshots)\n"
       "Agent: unavailable: there is no service manager on this system\n"},
      {kGerman,
       "Backups: every 4 hours, on mains power only\nNext backup: 16.12.2026, 15:00\n"
       "Last backup: 16.12.2026, 10:00\nLast attempt: 16.12.2026, 11:00\nLast check: 16.12.2026, 12:55\n"
       "Last cleanup: 16.12.2026, 12:00\n"
       "Snapshots: off (when on: keep at most 2 snapshots)\n"
       "Agent: unavailable: there is no service manager on this system\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale.lang);
    const auto result = quillon({"status"}, c.locale);
    EXPECT_EQ(result.status, 0);
    // With a tool that answers promptly nothing goes to standard error; the notice that status is
    // waiting belongs to a hanging tool.
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, c.expected);
  }
  // Reading only: the tool was asked for the status and the destinations.
  EXPECT_EQ(calls(), (std::vector<std::string>{"[status][-X]", "[destinationinfo][-X]", "[status][-X]",
                                               "[destinationinfo][-X]"}));
}

TEST_F(Companion, StatusJsonHoldsTheStoresInstantsAndTheDecision) {
  settings(true, false);
  writeStore("state.json", kState);
  const auto result = quillon({"status", "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Json status = parsed(result.out);
  // The expected instants are read back from the file instead of being written out again, so the
  // comparison below is between the program's output and what the store really holds.
  const Json state = parsed(read(store / "state.json"));
  EXPECT_EQ(status["formVersion"], 1);
  // The next run is 14:00Z and the clock stands at 12:00Z, so the interval has two hours to go.
  EXPECT_EQ(status["decision"], "notDue");
  // The later of Time Machine's last backup (09:00) and the last attempt (10:00), plus 4 hours.
  EXPECT_EQ(status["next"], "2026-12-16T14:00:00Z");
  EXPECT_EQ(status["lastBackup"], "2026-12-16T09:00:00Z");
  for (const char* member : {"lastAttempt", "lastCheck", "lastCleanup"}) {
    SCOPED_TRACE(member);
    EXPECT_EQ(status[member], state[member]);
  }
  EXPECT_EQ(status["registration"], "unavailable");
  // With nothing to wait for and sound settings these members are absent, not null. A reader of
  // the JSON has to test for their presence.
  EXPECT_FALSE(status.contains("waiting"));
  EXPECT_FALSE(status.contains("settingsProblem"));
}

// With the interval at 1 hour the backup is due: 09:00Z plus one hour is past at noon. Only the
// power condition holds it back, so the decision is to wait. The test then checks that a tick
// records the very reason that status foretold.
TEST_F(Companion, StatusWaitsForTheReasonThatATickThenRecords) {
  settings(true, false, 1);
  // An adapter that is not online together with a battery makes the system look as if it ran on
  // battery power.
  folder.write("fake/power_supply/ACAD/online", "0\n");
  folder.write("fake/power_supply/BAT0/type", "Battery\n");
  const auto status = quillon({"status", "--json"});
  ASSERT_EQ(status.status, 0) << status.err;
  const Json outlook = parsed(status.out);
  EXPECT_EQ(outlook["decision"], "wait");
  // The reason is a member name with an empty object as its value, and the tick must save the same
  // form in state.json.
  EXPECT_EQ(outlook["waiting"], Json::parse(R"({"onBattery":{}})"));

  const auto words = quillon({"status"});
  EXPECT_NE(words.out.find("Next backup: due; Waiting for the Mac to be connected to power\n"), std::string::npos)
      << words.out;

  const auto tick = quillon({"run"});
  EXPECT_EQ(tick.status, 0);
  EXPECT_EQ(tick.out, "Waiting for the Mac to be connected to power\n");
  // Status only predicts, while the tick writes. Comparing the two values keeps the prediction and
  // the record from drifting apart.
  EXPECT_EQ(parsed(read(store / "state.json"))["waiting"], outlook["waiting"]);
  // A tick that only waits still records that it has checked, at the fixed instant.
  EXPECT_EQ(parsed(read(store / "state.json"))["lastCheck"], kNow);
}

TEST_F(Companion, StatusNamesTheProblemOfUnreadableSettings) {
  // The comma after true is what breaks the text: it is character 32, and the brace where the
  // parser expected another key is character 33, the column named below.
  writeStore("settings.json", "{\"schedule\": {\"isEnabled\": true,}}");
  const auto json = quillon({"status", "--json"});
  // A settings file that can't be read makes status exit 1, although it still prints a complete
  // JSON document.
  ASSERT_EQ(json.status, 1);
  const Json status = parsed(json.out);
  // The defaults have everything off, so the file's own isEnabled has no effect while the file
  // doesn't parse.
  EXPECT_EQ(status["decision"], "off");
  EXPECT_EQ(status["settingsProblem"],
            "line 1, column 33: syntax error while parsing object key - unexpected '}'; "
            "expected string literal");
  const auto words = quillon({"status"});
  EXPECT_NE(words.out.find("Needs attention:\n  " + (store / "settings.json").string() +
                           " can't be read, so the agent uses the defaults (everything off): line 1, column 33"),
            std::string::npos)
      << words.out;
}

TEST_F(Companion, RunTicksAndADryRunChangesNothing) {
  // An interval of 0 makes the backup due at once. The fake tool lists three snapshots and the
  // policy keeps two, so 3 - 2 = 1 is to be deleted.
  settings(true, true, 0);
  const auto dry = quillon({"run", "--dry-run"});
  EXPECT_EQ(dry.status, 0);
  EXPECT_EQ(dry.out, "Would run: Deleted 1 local snapshot\nWould start a backup\n");
  // The dry run comes first on purpose: a state file could only have come from it, as no tick has
  // run yet.
  EXPECT_FALSE(std::filesystem::exists(store / "state.json"));

  const auto tick = quillon({"run"});
  EXPECT_EQ(tick.status, 0);
  // The tick does what the dry run announced and in the same order, snapshots before the backup.
  EXPECT_EQ(tick.out, "Deleted 1 local snapshot\nStarted a backup\n");
  const Json state = parsed(read(store / "state.json"));
  // Both instants equal the fixed clock exactly, however long the tick really took.
  EXPECT_EQ(state["lastAttempt"], kNow);
  EXPECT_EQ(state["lastCleanup"], kNow);
}

// Daily at 02:30 in New York, where 2026-03-08 has no 02:30: the clocks go
// from 02:00 EST to 03:00 EDT, and the run moves to the first instant after
// the gap. Every 24 hours is elapsed time, so across the change it shows an
// hour later on the clock: 06:00 EST, then 07:00 EDT.
TEST_F(Companion, NextCountsAcrossADaylightSavingChange) {
  // 12:00Z is 07:00 EST. The attempt at 07:30Z is 02:30 EST, so that day's run has been made
  // already and the first one to come is on the 8th.
  environment["QUILLON_E2E_NOW"] = "2026-03-07T12:00:00Z";
  writeStore("state.json", "{\"lastAttempt\" : \"2026-03-07T07:30:00Z\"}");
  // An empty file gives no last backup, so the runs are counted from the state's lastAttempt
  // alone.
  folder.write("fake/com.apple.TimeMachine.plist", "");
  ASSERT_EQ(quillon({"set", "schedule.isEnabled=true", "schedule.mode=calendar", "schedule.times=02:30"}).status, 0);

  const auto json = quillon({"next", "--count", "3", "--json"}, kAmerican);
  ASSERT_EQ(json.status, 0) << json.err;
  // The gap moves the first run to 03:00 EDT, which is 07:00Z. The other two are at 02:30 EDT,
  // four hours behind UTC, hence 06:30Z.
  EXPECT_EQ(parsed(json.out),
            Json::parse(R"(["2026-03-08T07:00:00Z", "2026-03-09T06:30:00Z", "2026-03-10T06:30:00Z"])"));
  const auto american = quillon({"next", "--count", "3"}, kAmerican);
  // The distances are elapsed time rounded down to whole hours: from 12:00Z on the 7th to 07:00Z
  // on the 8th is 19 hours, and to 06:30Z on the 9th is 42.5 hours, shown as 1 day 18 hours.
  EXPECT_EQ(american.out,
            "Sun, Mar 8, 3:00\u202FAM, in 19 hours\nMon, Mar 9, 2:30\u202FAM, in 1 day 18 hours\n"
            "Tue, Mar 10, 2:30\u202FAM, in 2 days 18 hours\n");

  ASSERT_EQ(quillon({"set", "schedule.mode=interval", "schedule.intervalHours=24"}).status, 0);
  // 11:00Z is 06:00 EST. Adding 24 hours gives 11:00Z on the 8th, which is 07:00 EDT and 23 hours
  // after the clock's 12:00Z.
  writeStore("state.json", "{\"lastAttempt\" : \"2026-03-07T11:00:00Z\"}");
  const auto interval = quillon({"next", "--count", "2"}, kAmerican);
  EXPECT_EQ(interval.out, "Sun, Mar 8, 7:00\u202FAM, in 23 hours\nMon, Mar 9, 7:00\u202FAM, in 1 day 23 hours\n");
  // Berlin changes three weeks later: the same instants, its own clock.
  const auto german = quillon({"next", "--count", "2"}, kGerman);
  EXPECT_EQ(german.out, "So., 8. M\u00e4rz, 12:00, in 23 hours\nMo., 9. M\u00e4rz, 12:00, in 1 day 23 hours\n");
  const auto french = quillon({"next", "--count", "2"}, kFrench);
  EXPECT_EQ(french.out, "dim. 8 mars, 12:00, in 23 hours\nlun. 9 mars, 12:00, in 1 day 23 hours\n");
}

TEST_F(Companion, NextSaysWhenThereIsNothingToCome) {
  // There is no settings file yet, so the defaults apply and the schedule is off. Having nothing
  // to come is an answer and not an error: the exit status is 0 and the JSON form is an empty
  // list.
  const auto off = quillon({"next"});
  EXPECT_EQ(off.status, 0);
  EXPECT_EQ(off.out, "The schedule is off\n");
  EXPECT_EQ(quillon({"next", "--json"}).out, "[]\n");
  // A calendar schedule needs times; one without them is only possible by hand.
  writeStore("settings.json", R"({"schedule":{"isEnabled":true,"mode":"calendar","intervalHours":4,"times":[],
"weekdays":[1],"requiresPower":false,"waitsForIdle":false,"idleMinutes":10,"hasQuietHours":false,
"quietStart":{"hour":9,"minute":0},"quietEnd":{"hour":17,"minute":0}},"snapshots":{"isEnabled":false,
"limitsCount":true,"maxCount":2,"limitsAge":false,"maxAgeHours":12,"keepsFreeSpace":false,"minFreeGB":50}})");
  // The schedule is on but has no time of day, which must be told apart from a schedule that is
  // off.
  EXPECT_EQ(quillon({"next"}).out, "No backup times set\n");
}

TEST_F(Companion, LogShowsTheLastEntriesOldestFirstAndClears) {
  writeStore(
      "activity.jsonl",
      R"({"date":"2026-12-16T08:00:00Z","id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","kind":"cleanup","message":"Deleted 1 local snapshot"}
{"date":"2026-12-16T09:00:00Z","id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","kind":"backup","message":"Started a scheduled backup"}
not an entry
{"date":"2026-12-16T10:00:00Z","id":"0E984725-C51C-4BF4-9960-E1C80E27ABA0","kind":"error","message":"Couldn't start a backup: busy"}
)");
  const auto json = quillon({"log", "--limit", "3", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  // The lines count from 0 here, so lines[1] is the entry of 09:00Z and lines[3] the one of
  // 10:00Z.
  const auto lines = AgentFolder::lines(store / "activity.jsonl");
  // The damaged line counts toward the limit and is skipped.
  EXPECT_EQ(parsed(json.out), Json::array({parsed(lines[1]), parsed(lines[3])}));

  const struct {
    Locale locale;
    std::string expected;
  } cases[] = {
      {kAmerican,
       "12/16/2026, 3:00\u202FAM  cleanup  Deleted 1 local snapshot\n"
       "12/16/2026, 4:00\u202FAM  backup  Started a scheduled backup\n"
       "12/16/2026, 5:00\u202FAM  error  Couldn't start a backup: busy\n"},
      {kGerman,
       "16.12.2026, 09:00  cleanup  Deleted 1 local snapshot\n"
       "16.12.2026, 10:00  backup  Started a scheduled backup\n"
       "16.12.2026, 11:00  error  Couldn't start a backup: busy\n"},
  };
  // Without a limit all three readable entries appear, oldest first, and the damaged line leaves
  // no trace in the output.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale.lang);
    const auto words = quillon({"log"}, c.locale);
    EXPECT_EQ(words.status, 0);
    EXPECT_EQ(words.out, c.expected);
  }

  const auto cleared = quillon({"log", "--clear"});
  EXPECT_EQ(cleared.status, 0);
  EXPECT_EQ(cleared.out, "Cleared the activity log\n");
  // Clearing removes the log file itself but leaves the store's folder. The calls below then show
  // that a missing log reads as an empty one and not as an error.
  EXPECT_FALSE(std::filesystem::exists(store / "activity.jsonl"));
  EXPECT_TRUE(std::filesystem::is_directory(store));
  EXPECT_EQ(quillon({"log"}).out, "The activity log is empty\n");
  EXPECT_EQ(quillon({"log", "--json"}).out, "[]\n");
}

// Settings of the agent's end-to-end tests with one member changed at a JSON
// pointer ("/schedule/intervalHours"), or removed for a null value.
std::string settingsWith(const std::string& pointer, const Json& value, const std::string& renamed = "") {
  // Starts from settings that are sound, with the schedule and the snapshots both on, so that a
  // complaint about the result comes from the one change made here.
  Json document = Json::parse(testing::settingsJson(true, true));
  const Json::json_pointer at(pointer);
  // Copies the member under its new name while the old one still exists. It has to come before the
  // branch below, which may erase the old member; the misspelled member in the check test is made
  // that way, with a null value and a new name.
  if (!renamed.empty()) document[at.parent_pointer()][renamed] = document[at];
  if (value.is_null()) {
    // Erases by the pointer's last part, so for "/snapshots/maxCount" it is maxCount that goes
    // from the snapshots object.
    document[at.parent_pointer()].erase(at.back());
  } else {
    document[at] = value;
  }
  // The text has no spaces or line breaks, which the case of a calendar without times relies on
  // when it searches for the list of times.
  return document.dump();
}

TEST_F(Companion, CheckSaysWhatIsWrongAndWhere) {
  // The cases are of two kinds. A file that can't be read as settings gets a first line saying
  // that the defaults apply, then the places that are wrong. A file that can be read but holds a
  // bad value gets the findings alone, one for each bad value: weekdays 0, 3 and 8 give two lines,
  // as 3 is sound.
  const struct {
    const char* name;
    std::string settings;
    std::vector<std::string> lines;  // after the file's path and ": "
  } cases[] = {
      {"a syntax error",
       "{\n  \"schedule\" : {\n    \"isEnabled\" : true\n    \"mode\" : \"interval\"\n",
       {"the agent can't read this file and uses the defaults (everything off)",
        "line 4, column 10: syntax error while parsing object - unexpected string literal; expected '}'"}},
      {"a string for a number",
       settingsWith("/schedule/intervalHours", "4"),
       {"the agent can't read this file and uses the defaults (everything off)",
        "schedule.intervalHours: \"4\" is a string, not a whole number"}},
      {"a fraction",
       settingsWith("/snapshots/maxCount", 2.5),
       {"the agent can't read this file and uses the defaults (everything off)",
        "snapshots.maxCount: 2.5 is a number, not a whole number"}},
      {"a misspelled member",
       settingsWith("/snapshots/maxCount", nullptr, "maxcount"),
       {"the agent can't read this file and uses the defaults (everything off)",
        "snapshots.maxCount: missing (allowed: 1 or more)",
        "snapshots.maxcount: unknown member: the agent ignores it"}},
      {"an unknown mode",
       settingsWith("/schedule/mode", "Calendar"),
       {"the agent can't read this file and uses the defaults (everything off)",
        "schedule.mode: \"Calendar\" is no mode (allowed: \"interval\" or \"calendar\")"}},
      {"not an object",
       "[1]",
       {"the agent can't read this file and uses the defaults (everything off)", "[1] is an array, not an object"}},
      {"a count limit of 0",
       settingsWith("/snapshots/maxCount", 0),
       {"snapshots.maxCount: a count limit below 1 deletes every local snapshot (allowed: 1 or more)"}},
      {"an age limit of -1",
       settingsWith("/snapshots/maxAgeHours", -1),
       {"snapshots.maxAgeHours: an age limit below 1 hour deletes every local snapshot (allowed: 1 or more)"}},
      {"an interval of 0",
       settingsWith("/schedule/intervalHours", 0),
       {"schedule.intervalHours: an interval below 1 hour starts a backup at every start of the agent (allowed: 1 to "
        "8760)"}},
      {"weekdays outside 1 to 7",
       settingsWith("/schedule/weekdays", Json::array({0, 3, 8})),
       {"schedule.weekdays: 0 is no weekday: it never matches (allowed: 1 (Sunday) to 7 (Saturday))",
        "schedule.weekdays: 8 is no weekday: it never matches (allowed: 1 (Sunday) to 7 (Saturday))"}},
      {"times no clock shows",
       settingsWith("/schedule/times", Json::parse(R"([{"hour":24,"minute":60}])")),
       {"schedule.times[0].hour: 24 is an hour no clock shows: this time never comes (allowed: 0 to 23)",
        "schedule.times[0].minute: 60 is a minute no clock shows: this time never comes (allowed: 0 to 59)"}},
      {"a calendar without times",
       Json::parse(settingsWith("/schedule/mode", "calendar"))
           .dump()
           .replace(
               Json::parse(settingsWith("/schedule/mode", "calendar")).dump().find("[{\"hour\":12,\"minute\":30}]"),
               std::string("[{\"hour\":12,\"minute\":30}]").size(), "[]"),
       {"schedule.times: a calendar schedule without times never backs up (allowed: at least one time)"}},
  };
  const std::string path = (store / "settings.json").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeStore("settings.json", c.settings);
    const auto result = quillon({"check"});
    EXPECT_EQ(result.status, 1);
    std::string expected;
    // Each finding stands on a line of its own that begins with the file's path. Comparing the
    // whole output also shows that there are no further findings and that their order is fixed.
    for (const std::string& line : c.lines) expected += path + ": " + line + "\n";
    EXPECT_EQ(result.out, expected);
    // The findings are what the command was asked for, so they go to standard output even though
    // it exits 1.
    EXPECT_EQ(result.err, "");
  }
}

// A missing file means the defaults, which is no fault, so check has to stay silent and exit 0 for
// it just as for a sound file. Joining both streams tests in one comparison that neither holds
// anything.
TEST_F(Companion, CheckIsQuietAboutGoodOrMissingSettings) {
  const auto missing = quillon({"check"});
  EXPECT_EQ(missing.status, 0);
  EXPECT_EQ(missing.out + missing.err, "");
  settings(true, true);
  const auto good = quillon({"check"});
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.out + good.err, "");
}

// A refused set must be all or nothing. In the last case the first change is fine and the second
// is not, and still the file keeps its old value for the first. The case with the calendar mode
// and empty times shows that changes are judged together: the empty list is refused because the
// mode needs times.
TEST_F(Companion, SetRefusesEveryBadValueAndLeavesTheFileByteForByte) {
  const struct {
    std::vector<std::string> changes;
    std::string refusal;
  } cases[] = {
      {{"snapshots.maxCount=0"},
       "snapshots.maxCount=0: a count limit below 1 deletes every local snapshot (allowed: 1 or more)"},
      {{"snapshots.maxAgeHours=-1"},
       "snapshots.maxAgeHours=-1: an age limit below 1 hour deletes every local snapshot (allowed: 1 or more)"},
      {{"schedule.intervalHours=0"},
       "schedule.intervalHours=0: an interval below 1 hour starts a backup at every start of the agent (allowed: 1 "
       "to 8760)"},
      {{"schedule.intervalHours=four"},
       "schedule.intervalHours=four: \"four\" doesn't read as a value of schedule.intervalHours (allowed: 1 to 8760)"},
      {{"schedule.intervalHours=99999999999999999999"},
       "schedule.intervalHours=99999999999999999999: \"99999999999999999999\" doesn't read as a value of "
       "schedule.intervalHours (allowed: 1 to 8760)"},
      {{"schedule.intervalHours=8761"},
       "schedule.intervalHours=8761: an interval above a year leaves the Mac without a scheduled backup for longer "
       "than that (allowed: 1 to 8760)"},
      {{"schedule.isEnabled=yes"},
       "schedule.isEnabled=yes: \"yes\" doesn't read as a value of schedule.isEnabled (allowed: true or false)"},
      {{"schedule.mode=Calendar"},
       "schedule.mode=Calendar: \"Calendar\" doesn't read as a value of schedule.mode (allowed: interval or "
       "calendar)"},
      {{"schedule.times=9"},
       "schedule.times=9: \"9\" doesn't read as a value of schedule.times (allowed: times of day as HH:MM, separated "
       "by commas)"},
      {{"schedule.times=08:00,25:00"},
       "schedule.times=08:00,25:00: schedule.times[1].hour: 25 is an hour no clock shows: this time never comes "
       "(allowed: 0 to 23)"},
      {{"schedule.quietStart=12:60"},
       "schedule.quietStart=12:60: schedule.quietStart.minute: 60 is a minute no clock shows: quiet hours never "
       "begin (allowed: 0 to 59)"},
      {{"schedule.weekdays=Mon,Funday"},
       "schedule.weekdays=Mon,Funday: \"Mon,Funday\" doesn't read as a value of schedule.weekdays (allowed: 1 "
       "(Sunday) to 7 (Saturday) or Sun to Sat, separated by commas)"},
      {{"schedule.weekdays=0"},
       "schedule.weekdays=0: 0 is no weekday: it never matches (allowed: 1 (Sunday) to 7 (Saturday))"},
      {{"schedule.mode=calendar", "schedule.times="},
       "schedule.times=: a calendar schedule without times never backs up (allowed: at least one time)"},
      {{"snapshots.maxcount=2"},
       "snapshots.maxcount=2: there is no setting snapshots.maxcount (did you mean snapshots.maxCount?)"},
      {{"schedule.isEnabled=true", "schedule.isEnabled=false"},
       "schedule.isEnabled=false: schedule.isEnabled is given more than once"},
      {{"schedule.isEnabled=false", "snapshots.minFreeGB=-5"},
       "snapshots.minFreeGB=-5: a negative amount of free space is never missing (allowed: 0 or more)"},
  };
  settings(true, true);
  // Taken once before the loop. As no case may write, every case is compared with this same text,
  // and a write by an earlier case would show in the later ones too.
  const std::string before = read(store / "settings.json");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.changes.front());
    std::vector<std::string> arguments{"set"};
    arguments.insert(arguments.end(), c.changes.begin(), c.changes.end());
    const auto result = quillon(arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // The refusal names the change as it was typed, and the second line tells the user that the
    // sound changes weren't saved either.
    EXPECT_EQ(result.err, c.refusal + "\nNothing was changed.\n");
    EXPECT_EQ(read(store / "settings.json"), before);
  }
}

// A free-space goal above the startup disk's capacity (here the test
// machine's "/", as the companion reads it) is refused by `set` and named by
// `check`; an interval is refused beyond a year. A run that no date can name
// is none, in words and in JSON alike.
TEST_F(Companion, FreeSpaceBeyondTheDiskAndIntervalsBeyondAYearAreRefused) {
  // Reads the disk in the test process with the function that the program's library offers, so the
  // expected limit follows the machine that the test runs on.
  const auto disk = SystemState::startupDisk();
  ASSERT_TRUE(disk);
  // The test asks for 100000 GB, which is 100,000 times 1,000,000,000 bytes, or 100 TB. On a
  // machine whose disk holds that much the request would be in range, so the test stops here
  // instead of expecting a refusal.
  ASSERT_LT(disk->total, 100'000'000'000'000);
  // Whole gigabytes, rounded down: a disk of 494,300,000,000 bytes allows 0 to 494.
  const std::string allowed = "(allowed: 0 to " + std::to_string(disk->total / 1'000'000'000) + ")";
  const std::string beyond =
      "100000 GB is more than the startup disk holds: asking for that much free space would delete every local "
      "snapshot, so the agent asks for none " +
      allowed;
  settings(true, true);
  const std::string before = read(store / "settings.json");
  const auto refused = quillon({"set", "snapshots.minFreeGB=100000"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "snapshots.minFreeGB=100000: " + beyond + "\nNothing was changed.\n");
  EXPECT_EQ(read(store / "settings.json"), before);
  // The upper limit itself is allowed, so the range includes its end.
  const auto whole = quillon({"set", "snapshots.minFreeGB=" + std::to_string(disk->total / 1'000'000'000)});
  EXPECT_EQ(whole.status, 0) << whole.err;

  // Put into the file by hand, because the set command has just refused this value. Check has to
  // give the same explanation for it.
  writeStore("settings.json", settingsWith("/snapshots/minFreeGB", 100000));
  const auto checked = quillon({"check"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.out, (store / "settings.json").string() + ": snapshots.minFreeGB: " + beyond + "\n");

  // So many hours reach beyond what a date can hold. The schedule then has no next run, and next
  // and status have to say so instead of showing a wrapped date.
  writeStore("settings.json", settingsWith("/schedule/intervalHours", INT64_MAX));
  EXPECT_EQ(quillon({"check"}).out,
            (store / "settings.json").string() +
                ": schedule.intervalHours: an interval above a year leaves the Mac without a scheduled backup for "
                "longer than that (allowed: 1 to 8760)\n");
  EXPECT_EQ(quillon({"next"}).out, "No backup times set\n");
  EXPECT_EQ(quillon({"next", "--json"}).out, "[]\n");
  const auto status = quillon({"status"});
  EXPECT_NE(status.out.find("Next backup: none: no backup times set\n"), std::string::npos) << status.out;
  // A year's interval: every run named alike, in words and in JSON.
  writeStore("settings.json", settingsWith("/schedule/intervalHours", 8760));
  writeStore("state.json", kState);
  const auto words = quillon({"next", "--count", "3"}, kAmerican);
  const auto json = quillon({"next", "--count", "3", "--json"}, kAmerican);
  // 8760 hours are 365 days. Counted from the attempt on 2026-12-16 at 10:00Z, the first run falls
  // on the same day of 2027, and the second on 15 December 2028, since that year has a 29
  // February. The first is 365 days less the 2 hours since the attempt, hence 364 days 22 hours.
  EXPECT_EQ(words.out,
            "Thu, Dec 16, 5:00\u202FAM, in 364 days 22 hours\nFri, Dec 15, 5:00\u202FAM, in 729 days 22 hours\n"
            "Sat, Dec 15, 5:00\u202FAM, in 1094 days 22 hours\n");
  EXPECT_EQ(parsed(json.out),
            Json::parse(R"(["2027-12-16T10:00:00Z", "2028-12-15T10:00:00Z", "2029-12-15T10:00:00Z"])"));
}

TEST_F(Companion, SetWritesAllChangesTogetherInTheStoresForm) {
  settings(true, true);
  // The values are written loosely: weekdays in mixed case, with a space, as names and as the
  // number 2 for Monday, and an hour with one digit. The echo has to show them in the normal form,
  // weekdays in the order Sun to Sat and hours with two digits, while the keys keep the order of
  // the arguments.
  const auto result = quillon({"set", "snapshots.maxCount=5", "schedule.weekdays=sat, Sun,2", "schedule.mode=calendar",
                               "schedule.times=7:05,18:30", "schedule.quietEnd=06:00"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "snapshots.maxCount=5\nschedule.weekdays=Sun,Mon,Sat\nschedule.mode=calendar\nschedule.times=07:05,18:30\n"
            "schedule.quietEnd=06:00\n");
  // Built from the settings that the file held before, with the five changes on top. Comparing
  // whole objects therefore also shows that the settings not named kept their values.
  QuillonSettings expected = *QuillonSettings::fromJson(Json::parse(testing::settingsJson(true, true)));
  expected.snapshots.maxCount = 5;
  expected.schedule.weekdays = {1, 2, 7};
  expected.schedule.mode = BackupSchedule::Mode::calendar;
  expected.schedule.times = {{7, 5}, {18, 30}};
  expected.schedule.quietEnd = {6, 0};
  EXPECT_EQ(storeOf().loadSettings(), expected);
  // `settings --json` shows the file as the store wrote it.
  EXPECT_EQ(quillon({"settings", "--json"}).out, read(store / "settings.json") + "\n");
}

TEST_F(Companion, SetStartsFromTheDefaultsWithoutAFileButNeverReplacesAnUnreadableOne) {
  // No file exists yet, so the result must equal default settings with this one member changed.
  const auto fresh = quillon({"set", "snapshots.isEnabled=true"});
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  QuillonSettings expected;
  expected.snapshots.isEnabled = true;
  EXPECT_EQ(storeOf().loadSettings(), expected);

  const std::string path = (store / "settings.json").string();
  // Two ways for a file to be unreadable: a text that breaks off and is no JSON at all, and sound
  // JSON with a string where a boolean belongs.
  for (const std::string& broken : {std::string("{\"schedule\": "), settingsWith("/schedule/isEnabled", "true")}) {
    SCOPED_TRACE(broken);
    writeStore("settings.json", broken);
    const auto result = quillon({"set", "schedule.isEnabled=true"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // Searching backwards from position 0 can match only at the very start, so this means that the
    // message begins with the path.
    EXPECT_EQ(result.err.rfind(path + " can't be read, so nothing was changed: ", 0), 0u) << result.err;
    // Starting from the defaults would replace everything the owner had in the file with one
    // setting, so the text has to survive as it was.
    EXPECT_EQ(read(store / "settings.json"), broken);
  }
}

// Many `quillon set` at once, each of another key, round after round: every
// one says it saved, and every change is in the file at the end of its
// round. Each reads the file, changes its key and saves it whole, so without
// a turn for each, a save would wipe the changes saved since it read.
TEST_F(Companion, ChangesSavedAtTheSameTimeAreAllKept) {
  settings(false, false);
  // Two values for each key, neither of them the one in the file at first,
  // and no mixture of the two sets holds a problem that set would refuse.
  const struct {
    const char* key;
    // One value for the even rounds and one for the odd. They are written in the form that
    // settingText returns, such as "08:45,19:00" or "Sun,Sat", because the comparison at the end
    // of a round is between texts.
    const char* values[2];
  } keys[] = {
      {"schedule.isEnabled", {"true", "false"}},       {"schedule.mode", {"calendar", "interval"}},
      {"schedule.intervalHours", {"6", "12"}},         {"schedule.times", {"07:15", "08:45,19:00"}},
      {"schedule.weekdays", {"Mon,Fri", "Sun,Sat"}},   {"schedule.requiresPower", {"false", "true"}},
      {"schedule.waitsForIdle", {"true", "false"}},    {"schedule.idleMinutes", {"25", "15"}},
      {"schedule.hasQuietHours", {"true", "false"}},   {"schedule.quietStart", {"22:00", "21:00"}},
      {"schedule.quietEnd", {"06:30", "07:00"}},       {"snapshots.isEnabled", {"true", "false"}},
      {"snapshots.limitsCount", {"false", "true"}},    {"snapshots.maxCount", {"7", "3"}},
      {"snapshots.limitsAge", {"true", "false"}},      {"snapshots.maxAgeHours", {"48", "24"}},
      {"snapshots.keepsFreeSpace", {"true", "false"}}, {"snapshots.minFreeGB", {"1", "2"}},
  };
  // The values alternate, so each round changes every key again. A change that got lost shows as
  // the value of the round before: in round 1 a lost idleMinutes would read 25 instead of 15.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<pid_t> started;
    for (const auto& k : keys) {
      const std::string change = std::string(k.key) + "=" + k.values[round % 2];
      // The processes run side by side, so each needs its own files for output and errors; the key
      // gives them distinct names.
      const auto out = folder.path() / (std::string(k.key) + ".out");
      // Returns while the program is still running, unlike the helper behind quillon(). Starting
      // them all before waiting for the first is what makes the saves compete.
      started.push_back(testing::startProgram(QUILLON_E2E_COMPANION, {"set", change}, folder.path(), environment, out,
                                              folder.path() / (std::string(k.key) + ".err")));
    }
    // All of them have to end before the file is read, as a process still at work could change it
    // afterwards. The index leads back to the key, since the ids were stored in the table's order.
    for (std::size_t i = 0; i < started.size(); ++i) {
      int status = 0;
      ASSERT_EQ(::waitpid(started[i], &status, 0), started[i]);
      // The exit code means something only for a process that ended by itself, so that is tested
      // first.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << keys[i].key << ": " << read(folder.path() / (std::string(keys[i].key) + ".err"));
    }
    // Read once after the round, so all keys are checked against one and the same state of the
    // file.
    const QuillonSettings saved = storeOf().loadSettings();
    for (const auto& k : keys) EXPECT_EQ(settingText(saved, k.key), k.values[round % 2]) << k.key;
  }
}

// A settings file kept elsewhere and linked into the store folder stays
// linked, and one that its owner made private stays private.
TEST_F(Companion, SetWritesThroughALinkedSettingsFileAndKeepsItsPermissions) {
  folder.write("dotfiles/quillon.json", testing::settingsJson(false, false));
  const auto kept = folder.path() / "dotfiles/quillon.json";
  // Readable and writable for the owner alone. A file newly made under a usual umask would get
  // wider permissions, so a save that loses them shows below.
  ASSERT_EQ(::chmod(kept.c_str(), 0600), 0);
  // Nothing has written to the store yet, so its folder has to be made before a link can be put
  // into it.
  std::filesystem::create_directories(store);
  // A relative link is resolved from the folder that holds it. From home/.local/share/Quillon four
  // steps up lead to the temporary folder, where dotfiles lies.
  std::filesystem::create_symlink("../../../../dotfiles/quillon.json", store / "settings.json");

  const auto result = quillon({"set", "snapshots.maxCount=9"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "snapshots.maxCount=9\n");
  // Saving by renaming a new file over this path would leave an ordinary file here and the owner's
  // file unchanged. The checks that follow cover the link, its target and the text on both sides.
  EXPECT_TRUE(std::filesystem::is_symlink(store / "settings.json"));
  EXPECT_EQ(std::filesystem::read_symlink(store / "settings.json"), "../../../../dotfiles/quillon.json");
  EXPECT_EQ(storeOf().loadSettings().snapshots.maxCount, 9);
  EXPECT_EQ(*QuillonSettings::fromJson(Json::parse(read(kept))), storeOf().loadSettings());
  struct stat status {};
  ASSERT_EQ(::stat(kept.c_str(), &status), 0);
  // The mask drops the bits for the kind of file and keeps the permissions, so the value can be
  // compared with 0600.
  EXPECT_EQ(static_cast<mode_t>(status.st_mode & 07777), mode_t{0600});
  // Nothing was left beside the link or beside the file.
  const auto names = [](const std::filesystem::path& path) {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path)) found.insert(entry.path().filename());
    return found;
  };
  // The lock file of edits is meant to remain. Any temporary file left over from the save would
  // show up in one of the two folders.
  EXPECT_EQ(names(store), (std::set<std::string>{"edit.lock", "settings.json"}));
  EXPECT_EQ(names(kept.parent_path()), std::set<std::string>{"quillon.json"});
}

// A tick in progress, here the test holding the tick's lock as a tick holds
// it: the launch service's agent ends at once and does nothing, `quillon
// run` waits and then gives up, and neither calls the tool or touches the
// store; an edit of the settings does not wait for ticks. Once the tick has
// ended, a `quillon run` that was waiting goes ahead from the state that
// tick saved, and so wipes none of it.
TEST_F(Companion, ATickFindsAnotherRunningAndDoesNothing) {
  settings(true, true, 0);
  writeStore("state.json", kState);
  const Store quillonStore = storeOf();
  // Zero milliseconds means to take the lock now or not at all. The result has two levels: the
  // outer one holds an error, the inner one is empty when somebody else has the lock, so both have
  // to be tested before the lock counts as held.
  auto held = quillonStore.lockTicks(std::chrono::milliseconds(0));
  ASSERT_TRUE(held && *held) << (held ? "held elsewhere" : held.error().description);

  const auto agent = run();
  EXPECT_EQ(agent.out, "Another check is running\n");
  EXPECT_EQ(agent.err, "");
  // The agent is started again by itself later, so finding another tick is no failure for it. The
  // command typed by a person exits 1 further down, because what was asked for wasn't done.
  EXPECT_EQ(agent.status, 0);

  // Shortens the wait to 200 ms, so that the command gives up soon while the test still holds the
  // lock.
  environment["QUILLON_E2E_TICK_PATIENCE_MS"] = "200";
  const auto gaveUp = quillon({"run"});
  EXPECT_EQ(gaveUp.out, "");
  EXPECT_EQ(gaveUp.err, "Another check is running; nothing was done, try again when it has finished\n");
  EXPECT_EQ(gaveUp.status, 1);
  // Not even a reading call was made: a tick takes its turn before it asks the tool anything.
  EXPECT_EQ(calls(), std::vector<std::string>{});
  EXPECT_EQ(read(store / "state.json"), kState);
  EXPECT_FALSE(std::filesystem::exists(store / "activity.jsonl"));

  // Edits have a lock file of their own, so this goes through while the tick's lock is held. It
  // also raises the limit to 3, which is why the dry run below finds nothing to delete among the
  // three snapshots.
  const auto edit = quillon({"set", "snapshots.maxCount=3"});
  EXPECT_EQ(edit.status, 0) << edit.err;
  // A dry run changes nothing, so it takes no turn.
  const auto dry = quillon({"run", "--dry-run"});
  EXPECT_EQ(dry.out, "No snapshots to clean up\nWould start a backup\n");
  EXPECT_EQ(dry.status, 0);

  // A run that waits loads the state only when its turn has come: what the
  // tick before it saved last, here a start at 11:59, counts.
  ASSERT_EQ(quillon({"set", "schedule.intervalHours=4"}).status, 0);
  // Ten minutes, so that the waiting process won't give up even on a slow machine. It goes ahead
  // as soon as the lock is released.
  environment["QUILLON_E2E_TICK_PATIENCE_MS"] = "600000";
  const pid_t waiting = testing::startProgram(QUILLON_E2E_COMPANION, {"run"}, folder.path(), environment,
                                              folder.path() / "run.out", folder.path() / "run.err");
  // Written while the test still holds the lock, and so before the waiting run can have its turn.
  // The order of this line and the release is the point of the test.
  writeStore("state.json", "{\"lastAttempt\" : \"2026-12-16T11:59:00Z\", \"lastCheck\" : \"2026-12-16T11:59:00Z\"}");
  held->reset();
  int status = 0;
  ASSERT_EQ(::waitpid(waiting, &status, 0), waiting);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read(folder.path() / "run.err");
  // 11:59Z plus 4 hours is 15:59Z, or 10:59 AM in New York. Had the run loaded the state before
  // its turn, it would have counted from 10:00Z and named 9:00 AM.
  EXPECT_EQ(read(folder.path() / "run.out"), "No snapshots to clean up\nNext backup 12/16/2026, 10:59\u202FAM\n");
  const Json state = parsed(read(store / "state.json"));
  // The attempt saved during the wait survives, while the check and the cleanup carry the time of
  // the run itself.
  EXPECT_EQ(state["lastAttempt"], "2026-12-16T11:59:00Z");
  EXPECT_EQ(state["lastCheck"], kNow);
  EXPECT_EQ(state["lastCleanup"], kNow);
}

// The real agent holds its turn across its tool calls: the tool, run by the
// tick, finds the tick's lock taken (util-linux's flock, a lock of the same
// kind on the same file) each time it deletes or starts something. One tick
// then starts one backup and deletes each condemned snapshot once.
TEST_F(Companion, TheAgentHoldsItsTurnAcrossItsToolCalls) {
  // Without the variable the clock isn't fixed. The interval of 0 below keeps the backup due all
  // the same.
  environment.erase("QUILLON_E2E_NOW");
  settings(true, true, 0);
  // A shell fragment that the fake tool runs for a given verb. With -n flock doesn't wait but
  // fails at once when the lock is taken, so the fragment writes "held" exactly when another
  // process has it. The lines are appended, in the order of the calls.
  const std::string probe = "if flock -n \"" + (store / "tick.lock").string() +
                            "\" true; then echo \"$1 free\"; else echo \"$1 held\"; fi >> \"$here/probe\"\n";
  folder.write("fake/deletelocalsnapshots.sh", probe);
  folder.write("fake/startbackup.sh", probe);
  const auto tick = run();
  EXPECT_EQ(tick.out, "Deleted 1 local snapshot\nStarted a backup\n");
  // One line for each call that changes something. A second deletion or a second start would add a
  // line and fail the comparison.
  EXPECT_EQ(lines(folder.path() / "fake/probe"),
            (std::vector<std::string>{"deletelocalsnapshots held", "startbackup held"}));
  // The lock goes with the tick.
  EXPECT_TRUE(storeOf().lockTicks(std::chrono::milliseconds(0)).value().has_value());

  // And `quillon run` holds it the same way.
  std::filesystem::remove(folder.path() / "fake/probe");
  // The probe file was removed just before, since the fragment appends to it and the lines of the
  // first tick would still be there.
  EXPECT_EQ(quillon({"run"}).out, "Deleted 1 local snapshot\nStarted a backup\n");
  EXPECT_EQ(lines(folder.path() / "fake/probe"),
            (std::vector<std::string>{"deletelocalsnapshots held", "startbackup held"}));
}

// Exit status 2 stands for a command line that can't be understood, and 1 for a request that was
// understood but refused or failed. Scripts can tell the two apart.
TEST_F(Companion, UsageErrorsExitWithStatusTwoAndTheUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"status", "--frob"},
      {"status", "extra"},
      {"next", "--count", "0"},
      {"next", "--count", "many"},
      {"log", "--limit", "-1"},
      {"log", "--clear", "--json"},
      {"set"},
      {"set", "schedule.isEnabled"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments.empty() ? "no arguments" : arguments.back());
    const auto result = quillon(arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("Usage: "), std::string::npos) << result.err;
  }
  EXPECT_EQ(quillon({"frobnicate"}).err.rfind("Unknown command: frobnicate\n", 0), 0u);
  // Checked after all the cases, so none of the mistaken command lines has created the store's
  // folder.
  EXPECT_FALSE(std::filesystem::exists(store));
}

// Help that was asked for is a result: it goes to standard output with status 0, whereas the usage
// shown after a mistake goes to standard error with status 2.
TEST_F(Companion, HelpAndVersionGoToStandardOutput) {
  const auto version = quillon({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "quillon " + std::string(projectVersion) + "\n");
  const auto help = quillon({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("snapshots"), std::string::npos);
  const auto setHelp = quillon({"set", "--help"});
  EXPECT_EQ(setHelp.status, 0);
  EXPECT_NE(setHelp.out.find("schedule.weekdays: 1 (Sunday) to 7 (Saturday) or Sun to Sat"), std::string::npos)
      << setHelp.out;
}

// The schedule's line is an English sentence about the settings, so its
// times are the settings' own ("09:00", as set takes them and settings
// lists them) and its weekdays English: the locale's times made "at 午前9:00
// on Mon" in Japanese on a 12-hour clock, and "at 09:00 on Mon, Wed" beside
// French weekday names elsewhere.
TEST_F(Companion, SettingsInWordsShowTheScheduleAlikeInEveryLocale) {
  // The weekdays are given as numbers, 2 for Monday and 4 for Wednesday, and must come back as
  // names. One idle minute tests the singular in the sentence.
  ASSERT_EQ(quillon({"set", "schedule.isEnabled=true", "schedule.mode=calendar", "schedule.times=09:00,18:30",
                     "schedule.weekdays=2,4", "schedule.hasQuietHours=true", "schedule.quietStart=22:00",
                     "schedule.quietEnd=07:00", "schedule.waitsForIdle=true", "schedule.idleMinutes=1"})
                .status,
            0);
  const std::string schedule =
      "Backups: at 09:00 and 18:30 on Mon, Wed, when idle for 1 minute, not between 22:00 and 07:00\n";
  // The German, French and Japanese runs are compared with the same English text as the American
  // one, so a date or weekday formatted by the locale would show at once.
  for (const Locale& locale : {kAmerican, kGerman, kFrench, kJapanese}) {
    SCOPED_TRACE(locale.lang);
    const auto result = quillon({"settings"}, locale);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind(schedule, 0), 0u) << result.out;
    EXPECT_NE(result.out.find("\nschedule.times=09:00,18:30\nschedule.weekdays=Mon,Wed\n"), std::string::npos);
  }
}

// The fake tool lists stamps of 09:00 on the 14th to the 16th, which the
// reader takes in the process's time zone.
TEST_F(Companion, SnapshotsShowWhatThePolicyWouldDeleteAndChangeNothing) {
  // 20:00Z is 15:00 in New York and 21:00 in Berlin. A stamp of 09:00 is therefore 6 hours old in
  // one zone and 12 hours in the other, though the tool prints the same list.
  environment["QUILLON_E2E_NOW"] = "2026-12-16T20:00:00Z";
  settings(true, true);
  ASSERT_EQ(quillon({"set", "snapshots.limitsAge=true", "snapshots.maxAgeHours=24"}).status, 0);
  // The two rules overlap. The newest snapshot passes both, the second is within the count of 2
  // but older than 24 hours, and the third breaks both, so both reasons are given for it.
  const struct {
    Locale locale;
    std::string expected;
  } cases[] = {
      {kAmerican,
       "Snapshot policy: on: keep at most 2 snapshots, none older than 24 hours\n"
       "2026-12-16-090000  12/16/2026, 9:00\u202FAM  6 hours old  keep\n"
       "2026-12-15-090000  12/15/2026, 9:00\u202FAM  1 day 6 hours old  delete: older than 24 hours\n"
       "2026-12-14-090000  12/14/2026, 9:00\u202FAM  2 days 6 hours old  delete: beyond the newest 2, older than 24 "
       "hours\n"
       "Nothing was changed.\n"},
      {kGerman,
       "Snapshot policy: on: keep at most 2 snapshots, none older than 24 hours\n"
       "2026-12-16-090000  16.12.2026, 09:00  12 hours old  keep\n"
       "2026-12-15-090000  15.12.2026, 09:00  1 day 12 hours old  delete: older than 24 hours\n"
       "2026-12-14-090000  14.12.2026, 09:00  2 days 12 hours old  delete: beyond the newest 2, older than 24 hours\n"
       "Nothing was changed.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale.lang);
    const auto result = quillon({"snapshots"}, c.locale);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, c.expected);
  }
  const auto json = quillon({"snapshots", "--json"}, kAmerican);
  ASSERT_EQ(json.status, 0);
  // An empty delete list means that the snapshot stays. The dates are instants in UTC: 09:00 in
  // New York is 14:00Z.
  EXPECT_EQ(parsed(json.out), Json::parse(R"({"isEnabled": true, "snapshots": [
    {"stamp": "2026-12-16-090000", "date": "2026-12-16T14:00:00Z", "delete": []},
    {"stamp": "2026-12-15-090000", "date": "2026-12-15T14:00:00Z", "delete": ["age"]},
    {"stamp": "2026-12-14-090000", "date": "2026-12-14T14:00:00Z", "delete": ["count", "age"]}]})"));
  // The words in two locales and the JSON have all run by now, and the tool was asked for nothing
  // but the list.
  for (const std::string& call : calls()) EXPECT_EQ(call, "[listlocalsnapshotdates][/]");
}

TEST_F(Companion, RegistrationWithoutAServiceManagerFailsWithTheStandInsError) {
  // Both commands have to report the missing service manager and exit 1, with the command's own
  // verb in the message.
  for (const std::string command : {"register", "unregister"}) {
    SCOPED_TRACE(command);
    const auto result = quillon({command});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "Couldn't " + command + " app.quillon.agent.plist: there is no service manager on this system\n");
  }
}

// Time Machine's completed backups at these instants.
std::string preferencesWith(const std::vector<std::string>& dates) {
  // Unlike kPreferences this holds nothing but the completed backups, with the instants written in
  // the order given.
  std::string plist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Destinations</key><array><dict><key>SnapshotDates</key><array>)";
  for (const std::string& date : dates) plist += "<date>" + date + "</date>";
  return plist + "</array></dict></array></dict></plist>\n";
}

// Makes one line of the activity log. The message goes in as it is, so it has to be escaped for
// JSON already; the test of hostile texts depends on that.
std::string entryLine(const std::string& date, const std::string& kind, const std::string& message) {
  // Counts over the whole test process, so no two entries made here share an id.
  static int count = 0;
  // The fixed part has 24 characters and the number 12 with leading zeros, which makes 36 and one
  // more for the terminating null.
  char id[37];
  std::snprintf(id, sizeof id, "3F2504E0-4F89-41D3-9A0C-%012d", ++count);
  return R"({"date":")" + date + R"(","id":")" + id + R"(","kind":")" + kind + R"(","message":")" + message + "\"}\n";
}

// Keeps the order in which status lists the items, so a test can compare the whole list and notice
// an extra one.
std::vector<std::string> attentionCodes(const Json& status) {
  std::vector<std::string> codes;
  for (const Json& item : status["attention"]) codes.push_back(item["code"].get<std::string>());
  return codes;
}

// Each case brings about one problem and then undoes it. Because the list of codes must hold
// exactly the expected one, a case that isn't fully undone would spoil the next, so clear has to
// restore what the following cases start from.
TEST_F(Companion, EachAttentionItemAppearsAndClearsWithTheExitStatus) {
  const std::string storeFile = (store / "state.json").string();
  const struct {
    const char* code;
    std::function<void()> cause;
    std::function<void()> clear;
    std::string text;  // the start of the item's text
  } cases[] = {
      {"settingsUnreadable", [this] { writeStore("settings.json", "{"); }, [this] { settings(true, false); },
       (store / "settings.json").string() + " can't be read"},
      {"settingsProblem", [this] { writeStore("settings.json", settingsWith("/snapshots/maxCount", 0)); },
       [this] { settings(true, false); },
       (store / "settings.json").string() + ": snapshots.maxCount: a count limit below 1"},
      {"statusUnreadable",
       [this] {
         // These files steer the fake tool: the exit code and the error text that it gives when
         // asked for the status.
         folder.write("fake/status.exit", "1");
         folder.write("fake/status.err", "no access");
       },
       [this] { std::filesystem::remove(folder.path() / "fake/status.exit"); },
       "Time Machine's status can't be read: "},
      {"destinationsUnreadable", [this] { folder.write("fake/destinationinfo.exit", "1"); },
       [this] { std::filesystem::remove(folder.path() / "fake/destinationinfo.exit"); },
       "Time Machine's backup disks can't be read, so the agent waits as if none were connected: "},
      {"backupOverdue", [this] { environment["QUILLON_E2E_NOW"] = "2026-12-16T21:00:01Z"; },
       [this] { environment["QUILLON_E2E_NOW"] = kNow; },
       "The last backup, 12/16/2026, 4:00\u202FAM, is more than 12 hours old"},
      {"lastBackupUnknown", [this] { std::filesystem::remove(folder.path() / "fake/com.apple.TimeMachine.plist"); },
       [this] { folder.write("fake/com.apple.TimeMachine.plist", kPreferences); },
       "Time Machine's last backup can't be read: "},
      {"startsFailing",
       [this] {
         // Two failures in a row. The item counts them, dates them from the first, at 10:00Z or
         // 5:00 AM in New York, and gives the reason of the last, "gone".
         writeStore("activity.jsonl", entryLine("2026-12-16T10:00:00Z", "error", "Couldn't start a backup: busy") +
                                          entryLine("2026-12-16T11:00:00Z", "error", "Couldn't start a backup: gone"));
       },
       [this] {
         // Keeps the failures and appends a successful start. The item goes away because the
         // newest start worked, not because the log is empty.
         writeStore("activity.jsonl", read(store / "activity.jsonl") +
                                          entryLine("2026-12-16T11:30:00Z", "backup", "Started a scheduled backup"));
       },
       "The last 2 backup starts failed, since 12/16/2026, 5:00\u202FAM: gone"},
      {"storeProblem", [this] { std::filesystem::create_directories(store / "state.json"); },
       [this] { std::filesystem::remove(store / "state.json"); },
       "Couldn't read " + storeFile + ": not a regular file"},
  };
  settings(true, false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    c.cause();
    const auto json = quillon({"status", "--json"});
    EXPECT_EQ(json.status, 1);
    const Json status = parsed(json.out);
    EXPECT_EQ(attentionCodes(status), std::vector<std::string>{c.code});
    // Skips the look at the first item when the list is empty; the comparison above has recorded
    // that failure already.
    if (!status["attention"].empty()) {
      EXPECT_EQ(status["attention"][0]["text"].get<std::string>().rfind(c.text, 0), 0u) << status["attention"];
    }
    const auto words = quillon({"status"});
    EXPECT_EQ(words.status, 1);
    EXPECT_NE(words.out.find("Needs attention:\n  " + c.text), std::string::npos) << words.out;

    c.clear();
    const auto cleared = quillon({"status", "--json"});
    EXPECT_EQ(cleared.status, 0) << cleared.out;
    // With nothing wrong the member is still there and holds an empty list, so a reader can rely
    // on it.
    EXPECT_EQ(parsed(cleared.out)["attention"], Json::array());
    EXPECT_EQ(quillon({"status"}).out.find("Needs attention"), std::string::npos);
  }
}

// On a new account status and doctor used to create and delete a file in
// HOME (or in "/" without one) to try writing there. The folder that would
// hold the store is left as it was, its time of change included, and
// doctor says that the store's folder is still to be made.
TEST_F(Companion, StatusAndDoctorWriteNothingWhereThereIsNoStoreYet) {
  // Makes the parent without the home folder below it, so the second round has a HOME that doesn't
  // exist.
  std::filesystem::create_directories(folder.path() / "empty");
  for (const char* home : {"home", "empty/no-such-home"}) {
    SCOPED_TRACE(home);
    std::filesystem::remove_all(store);
    environment["HOME"] = (folder.path() / home).string();
    // The nearest folder that does exist is the one where a trial file would have to be made, so
    // that is the one to watch.
    const auto existing =
        std::filesystem::exists(folder.path() / home) ? folder.path() / home : folder.path() / "empty";
    // A day back, so that any change of the folder shows.
    std::filesystem::last_write_time(existing, std::filesystem::last_write_time(existing) - std::chrono::hours(24));
    // Read back after it was set, so rounding by the file system can't look like a change.
    const auto untouched = std::filesystem::last_write_time(existing);
    const auto storeFolder = folder.path() / home / ".local/share/Quillon";

    EXPECT_EQ(quillon({"status"}).status, 0);
    const auto doctor = quillon({"doctor"});
    EXPECT_EQ(doctor.status, 0) << doctor.out;
    EXPECT_NE(doctor.out.find("skip  The store's folder " + storeFolder.string() +
                              " doesn't exist yet; the agent makes it when it first saves\n"),
              std::string::npos)
        << doctor.out;
    // Making and deleting a file leaves no file behind, but it does change the folder's time of
    // change. This comparison is what would show it.
    EXPECT_EQ(std::filesystem::last_write_time(existing), untouched);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / home / ".local"));
  }
}

// A hanging tool used to hold status and doctor for the tick's whole limit,
// silently, and both then read "exited with 15" with advice to grant disk
// access; a crash read "exited with 11". Now they say on standard error
// that they wait, end the tool at a shorter limit of their own (1.5 s in
// this build, 2 s for the tick), name the time-out or the signal, and
// advise by the cause.
TEST_F(Companion, StatusAndDoctorWaitForAHangingToolBrieflyAndNameWhatEndedIt) {
  // Snapshots are off, so the runs of status and doctor below turn on the tool's answer to the
  // status request alone.
  settings(true, false);
  const std::string waiting = "Waiting for Time Machine's tool (tmutil status) to answer, for at most 1.5 s\n";
  // The first two cases hang. A signal ignored in the shell stays ignored after exec, so the
  // second tool doesn't react to SIGTERM and it takes a signal that can't be ignored to end it.
  // Both have to read the same to the user. In the other cases the tool ends by itself and no
  // notice of waiting appears.
  const struct {
    const char* behaviour;
    std::string err;
    std::string failure;
    std::string advice;
  } cases[] = {
      {"exec sleep 60", waiting, "tmutil was ended after 1.5 s",
       "Time Machine may be busy: try again in a while, and restart the Mac if the tool keeps hanging"},
      {"trap '' TERM; exec sleep 60", waiting, "tmutil was ended after 1.5 s",
       "Time Machine may be busy: try again in a while, and restart the Mac if the tool keeps hanging"},
      {"kill -s SEGV $$", "", "tmutil was killed by signal 11 (Segmentation fault)",
       "The tool crashed: try again, and restart the Mac if it keeps crashing"},
      {"echo 'Operation not permitted' >&2; exit 1", "", "Operation not permitted",
       "Give the terminal (or Quillon) Full Disk Access in System Settings > Privacy & Security"},
      // The tool's own words that read like a time-out are not one: the
      // advice follows how the tool ended, not what it said.
      {"echo 'backupd was ended after 5 s' >&2; exit 1", "", "backupd was ended after 5 s",
       "Give the terminal (or Quillon) Full Disk Access in System Settings > Privacy & Security"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.behaviour);
    // The text is run as a shell script when the fake tool is asked for the status. Both commands
    // of this round meet the same behaviour.
    folder.write("fake/status.sh", c.behaviour);
    const auto status = quillon({"status"});
    EXPECT_EQ(status.status, 1);
    EXPECT_EQ(status.err, c.err);
    EXPECT_NE(status.out.find("  Time Machine's status can't be read: " + c.failure + "\n"), std::string::npos)
        << status.out;
    const auto doctor = quillon({"doctor"});
    EXPECT_EQ(doctor.status, 1);
    EXPECT_EQ(doctor.err, c.err);
    EXPECT_NE(doctor.out.find("FAIL  Time Machine's tool fails: " + c.failure + ". " + c.advice + "\n"),
              std::string::npos)
        << doctor.out;
  }
  // The tick itself keeps the longer limit and says nothing while it waits.
  folder.write("fake/status.sh", "exec sleep 60");
  // A steady clock, which isn't affected when the system's time is set while the test waits.
  const auto start = std::chrono::steady_clock::now();
  const auto tick = quillon({"run"});
  // Only a lower bound: a slow machine may take longer, but ending sooner would mean that the tick
  // used the shorter limit.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(QUILLON_E2E_TOOL_TERMINATE_MS));
  EXPECT_EQ(tick.err, "");
  EXPECT_EQ(tick.status, 0);

  // A tool that cannot be started at all wants no disk access.
  std::filesystem::remove(folder.path() / "fake/tmutil");
  const auto missing = quillon({"doctor"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find(": No such file or directory. Time Machine's tool can't be run on this system\n"),
            std::string::npos)
      << missing.out;
}

TEST_F(Companion, StatusSaysWhenABackupIsRunning) {
  settings(true, false);
  // The fake tool's usual answer has no backup running. Testing the false value first shows that
  // the member is there in both states.
  EXPECT_EQ(parsed(quillon({"status", "--json"}).out)["backupRunning"], false);
  folder.write("fake/status.out", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Running</key><integer>1</integer></dict></plist>
)");
  EXPECT_EQ(parsed(quillon({"status", "--json"}).out)["backupRunning"], true);
  EXPECT_NE(quillon({"status"}).out.find("\nNow: a backup is running\n"), std::string::npos);
}

// While a backup runs, the last completed one may be old: the running one
// mends that, so status, doctor and history say that it runs and warn of
// nothing, and history shows the agent's newest start as running.
TEST_F(Companion, ARunningBackupIsNeitherOverdueNorOfUnknownEnd) {
  settings(true, false);
  // One second more than 12 hours after the last backup at 09:00Z, which is past three intervals
  // of 4 hours.
  environment["QUILLON_E2E_NOW"] = "2026-12-16T21:00:01Z";
  // The start at 08:45Z belongs to the backup completed at 09:00Z. The one at 20:50Z has no
  // completion, so its outcome depends on whether a backup runs now.
  writeStore("activity.jsonl", entryLine("2026-12-16T08:45:00Z", "backup", "Started a scheduled backup") +
                                   entryLine("2026-12-16T20:50:00Z", "backup", "Started a scheduled backup"));
  // Idle, the day's backup is more than three intervals old.
  ASSERT_EQ(attentionCodes(parsed(quillon({"status", "--json"}).out)), std::vector<std::string>{"backupOverdue"});
  // History lists the newest first, so index 0 is the start at 20:50Z.
  EXPECT_EQ(parsed(quillon({"history", "--json"}).out)["backups"][0]["outcome"], "unknown");

  folder.write("fake/status.out", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Running</key><integer>1</integer></dict></plist>
)");
  const auto status = quillon({"status"});
  // The clock and the log are as before. Only the tool's answer has changed, and the exit status
  // goes from a warning to 0.
  EXPECT_EQ(status.status, 0) << status.out;
  EXPECT_NE(status.out.find("\nNow: a backup is running\n"), std::string::npos) << status.out;
  EXPECT_EQ(status.out.find("Needs attention"), std::string::npos) << status.out;
  const auto doctor = quillon({"doctor"});
  EXPECT_EQ(doctor.status, 0) << doctor.out;
  EXPECT_NE(
      doctor.out.find("ok    The last backup is from 12/16/2026, 4:00\u202FAM, 12 hours ago; a backup is running now"),
      std::string::npos)
      << doctor.out;
  const auto history = quillon({"history"});
  // 20:50Z is 3:50 PM in New York. The second line is the earlier pair, from 08:45Z to 09:00Z, and
  // must not be affected by the running backup.
  EXPECT_EQ(history.out,
            "started 12/16/2026, 3:50\u202FPM, running now\n"
            "started 12/16/2026, 3:45\u202FAM, completed 12/16/2026, 4:00\u202FAM (15 minutes)\n");
  const Json json = parsed(quillon({"history", "--json"}).out)["backups"];
  EXPECT_EQ(json[0]["outcome"], "running");
  EXPECT_EQ(json[1]["outcome"], "completed");
}

TEST_F(Companion, DoctorPassesOrSaysWhatToDo) {
  settings(true, false);
  const auto healthy = quillon({"doctor", "--json"});
  EXPECT_EQ(healthy.status, 0) << healthy.out;
  const Json document = parsed(healthy.out);
  EXPECT_EQ(document["formVersion"], 1);
  std::vector<std::string> names;
  for (const Json& check : document["checks"]) {
    names.push_back(check["check"].get<std::string>());
    // This system has no service manager: the agent's check does not apply.
    EXPECT_EQ(check["outcome"], check["check"] == "agent" ? "skipped" : "passed") << check;
  }
  // The order of the checks is part of the form: the tests of failing and skipped checks compare
  // lists in this same order.
  EXPECT_EQ(names, (std::vector<std::string>{"tool", "destination", "settings", "store", "agent", "lastBackup"}));
  const auto words = quillon({"doctor"});
  EXPECT_EQ(words.status, 0);
  EXPECT_EQ(
      words.out.rfind("ok    Time Machine's tool answers\nok    Backup disk: NAS\nok    The settings are sound\n", 0),
      0u)
      << words.out;

  // Each case breaks one thing and names the one check that has to fail for it. The last sets the
  // clock to 87 hours after the backup of 09:00Z, far beyond the 12 hours allowed.
  const struct {
    const char* name;
    std::function<void()> cause;
    std::vector<std::string> failing;
  } cases[] = {
      // The backup disk is unknown then, which the tool's failure says.
      {"a failing tool", [this] { folder.write("fake/destinationinfo.exit", "1"); }, {"tool"}},
      {"no destination",
       [this] {
         folder.write("fake/destinationinfo.out", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Destinations</key><array/></dict></plist>
)");
       },
       {"destination"}},
      {"unsound settings",
       [this] { writeStore("settings.json", settingsWith("/schedule/intervalHours", 0)); },
       {"settings"}},
      {"a store file in the way", [this] { std::filesystem::create_directories(store / "activity.jsonl"); }, {"store"}},
      {"an old backup", [this] { environment["QUILLON_E2E_NOW"] = "2026-12-20T00:00:00Z"; }, {"lastBackup"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.cause();
    const auto result = quillon({"doctor", "--json"});
    EXPECT_EQ(result.status, 1);
    std::vector<std::string> failing;
    const Json found = parsed(result.out);
    for (const Json& check : found["checks"]) {
      if (check["outcome"] == "failed") failing.push_back(check["check"].get<std::string>());
    }
    // Comparing the whole list shows both that the broken part is found and that the other checks
    // aren't drawn into it.
    EXPECT_EQ(failing, c.failing) << result.out;
    EXPECT_NE(quillon({"doctor"}).out.find("FAIL  "), std::string::npos);
    // Back to the healthy folder for the next case.
    std::filesystem::remove(folder.path() / "fake/destinationinfo.exit");
    // All that a case could have changed is put back after each one, whichever it was, so the
    // cases don't depend on their order.
    folder.write("fake/destinationinfo.out", testing::kDestinations);
    settings(true, false);
    // The case above made a folder in the log's place, so it is removed as a folder with all it
    // may hold.
    std::filesystem::remove_all(store / "activity.jsonl");
    environment["QUILLON_E2E_NOW"] = kNow;
  }
}

// "There is no service manager on this system" used to be marked ok, as
// were a schedule that is off and settings not made yet. Such checks are
// skipped, shown so in words and in JSON, and fail nothing: the doctor
// exits 0 with them.
TEST_F(Companion, DoctorSkipsWhatDoesNotApplyWithoutFailing) {
  // The order matters: the first case needs a store that doesn't exist yet, and the second writes
  // the first settings. With no store the checks of the settings and of the store have nothing to
  // look at and are skipped as well.
  const struct {
    const char* name;
    std::function<void()> setUp;
    std::vector<std::string> skipped;
    std::string line;  // one of the skipped lines, as shown in words
  } cases[] = {
      {"no settings yet",
       [] {},
       {"settings", "store", "agent", "lastBackup"},
       "skip  No settings yet: everything is off (quillon set changes that)\n"},
      {"the schedule off",
       [this] { settings(false, false); },
       {"agent", "lastBackup"},
       "skip  The last backup is from 12/16/2026, 4:00\u202FAM, 3 hours ago; the schedule is off\n"},
      {"the schedule on",
       [this] { settings(true, false); },
       {"agent"},
       "skip  There is no service manager on this system: run quillon run instead\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp();
    const auto json = quillon({"doctor", "--json"});
    EXPECT_EQ(json.status, 0) << json.out;
    std::vector<std::string> skipped;
    const Json document = parsed(json.out);
    for (const Json& check : document["checks"]) {
      // A skipped check is not a failed one. This holds for all the checks in each case and fits
      // the exit status of 0.
      EXPECT_NE(check["outcome"], "failed") << check;
      if (check["outcome"] == "skipped") skipped.push_back(check["check"].get<std::string>());
    }
    EXPECT_EQ(skipped, c.skipped);
    const auto words = quillon({"doctor"});
    EXPECT_EQ(words.status, 0) << words.out;
    EXPECT_NE(words.out.find(c.line), std::string::npos) << words.out;
    EXPECT_EQ(words.out.find("ok    There is no service manager"), std::string::npos) << words.out;
  }
}

// A real clock has a fraction of a second, which the pause's file does not
// keep: the pause is saved all the same, and said to be.
TEST_F(Companion, APauseIsSavedUnderAClockWithAFractionOfASecond) {
  environment["QUILLON_E2E_NOW"] = "2026-12-16T12:00:00.75Z";
  // Once with an end and once without. The second pause replaces the first, and both have to keep
  // the same whole second as their start.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"pause", "2h"}, {"pause"}}) {
    const auto paused = quillon(arguments);
    EXPECT_EQ(paused.status, 0) << paused.err;
    EXPECT_EQ(paused.err, "");
    // The fraction of .75 is dropped, not rounded up, so the start lies at or before the present
    // and the pause holds at once.
    EXPECT_EQ(parsed(read(store / "pause.json"))["since"], "2026-12-16T12:00:00Z");
  }
  EXPECT_EQ(parsed(quillon({"status", "--json"}).out)["paused"], true);
}

TEST_F(Companion, APauseHoldsADueBackupUntilResumedOrOver) {
  settings(true, false, 1);
  // A pause has a file of its own. The comparison at the end shows that pausing and resuming left
  // the settings as they were.
  const std::string settingsBefore = read(store / "settings.json");
  const auto paused = quillon({"pause", "2h"});
  ASSERT_EQ(paused.status, 0) << paused.err;
  // 12:00Z plus 2 hours is 14:00Z, or 9:00 AM in New York.
  EXPECT_EQ(paused.out, "Backups are paused until 12/16/2026, 9:00\u202FAM\n");
  const Json status = parsed(quillon({"status", "--json"}).out);
  EXPECT_EQ(status["paused"], true);
  EXPECT_EQ(status["pausedUntil"], "2026-12-16T14:00:00Z");
  EXPECT_NE(quillon({"status"}).out.find("\nNext backup: Backups are paused until 12/16/2026, 9:00\u202FAM\n"),
            std::string::npos);

  const auto held = quillon({"run"});
  EXPECT_EQ(held.out, "Backups are paused until 12/16/2026, 9:00\u202FAM\n");
  // The held backup isn't recorded as an attempt, so it stays due and can start as soon as the
  // pause is over.
  EXPECT_FALSE(parsed(read(store / "state.json")).contains("lastAttempt"));
  // Snapshot upkeep goes on while paused.
  settings(true, true, 1);
  EXPECT_EQ(quillon({"run"}).out, "Deleted 1 local snapshot\nBackups are paused until 12/16/2026, 9:00\u202FAM\n");
  // Puts the first settings back, which the comparison with settingsBefore at the end also needs.
  settings(true, false, 1);

  // Over by itself: status sees it, and the next tick removes and logs it.
  environment["QUILLON_E2E_NOW"] = "2026-12-16T14:00:00Z";
  const Json over = parsed(quillon({"status", "--json"}).out);
  EXPECT_EQ(over["paused"], false);
  EXPECT_EQ(over["pausedUntil"], nullptr);
  EXPECT_EQ(quillon({"run"}).out, "Started a backup\n");
  // Status has only seen that the pause is over. It is the tick that removes the file.
  EXPECT_FALSE(std::filesystem::exists(store / "pause.json"));

  // Until resumed.
  environment["QUILLON_E2E_NOW"] = "2026-12-16T20:00:00Z";
  EXPECT_EQ(quillon({"pause"}).out, "Backups are paused until resumed\n");
  EXPECT_EQ(parsed(quillon({"status", "--json"}).out)["pausedUntil"], nullptr);
  EXPECT_EQ(quillon({"run"}).out, "Backups are paused until resumed\n");
  EXPECT_EQ(quillon({"resume"}).out, "Resumed backups\n");
  // Resuming twice does no harm: the second call says that there was nothing to resume and leaves
  // no entry in the log.
  EXPECT_EQ(quillon({"resume"}).out, "Backups are not paused\n");
  EXPECT_EQ(quillon({"run"}).out, "Started a backup\n");

  std::vector<std::string> messages;
  for (const Json& entry : parsed(quillon({"log", "--json"}).out)) messages.push_back(entry["message"]);
  // The ticks that only waited for the pause have written nothing to the log. It holds the
  // changes, oldest first, and tells a pause that ran out from one that was ended by hand.
  EXPECT_EQ(messages, (std::vector<std::string>{"Paused backups until 12/16/2026, 9:00\u202FAM",
                                                "Deleted 1 local snapshot", "Resumed backups: the pause ended",
                                                "Started a scheduled backup", "Paused backups until resumed",
                                                "Resumed backups", "Started a scheduled backup"}));
  EXPECT_EQ(read(store / "settings.json"), settingsBefore);

  // A length of zero, a number without a unit, an unknown unit and a span that is too long. All
  // four are errors of usage and exit 2.
  for (const std::string duration : {"0m", "2", "1w", "400d"}) {
    SCOPED_TRACE(duration);
    const auto refused = quillon({"pause", duration});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("is not a duration: a whole number followed by m, h or d"), std::string::npos);
  }
}

// `pause 2h` under a clock a year ahead used to hold backups for that year.
// Back at the right time the pause holds nothing, status says why and exits
// 1, the tick starts the due backup, and resume removes the pause.
TEST_F(Companion, APauseMadeWithTheClockAheadHoldsNothingAndStatusNamesIt) {
  settings(true, false, 1);
  // The pause is made a year ahead of kNow, and two lines below the clock goes back. Its start
  // then lies in the future, which is how it can be recognized.
  environment["QUILLON_E2E_NOW"] = "2027-12-16T12:00:00Z";
  ASSERT_EQ(quillon({"pause", "2h"}).status, 0);
  environment["QUILLON_E2E_NOW"] = kNow;

  const auto status = quillon({"status"});
  EXPECT_EQ(status.status, 1);
  // Nowhere in the words may the backups be called paused, since nothing is being held.
  EXPECT_EQ(status.out.find("paused"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("\n  A pause starts 12/16/2027, 7:00\u202FAM, later than now: it was made while the clock "
                            "was ahead, and holds nothing until then (quillon resume removes it)\n"),
            std::string::npos)
      << status.out;
  const Json json = parsed(quillon({"status", "--json"}).out);
  EXPECT_EQ(json["paused"], false);
  // The item is taken from the end of the list below, which needs at least one item, so this check
  // has to stop the test when there is none.
  ASSERT_FALSE(json["attention"].empty());
  EXPECT_EQ(json["attention"].back()["code"], "pauseAhead");

  EXPECT_EQ(quillon({"run"}).out, "Started a backup\n");
  // As far as the user is concerned nothing was paused, and the message says so, yet the leftover
  // file is removed and status is content again.
  EXPECT_EQ(quillon({"resume"}).out, "Backups are not paused\n");
  EXPECT_FALSE(std::filesystem::exists(store / "pause.json"));
  EXPECT_EQ(quillon({"status"}).status, 0);
}

TEST_F(Companion, HistoryPairsStartsWithCompletionsAndShowsFailures) {
  // Three completions for three starts that worked, but they don't match one to one. The backup of
  // 20:00Z has no start in the log, and the start of 11:00Z has no completion after it.
  folder.write("fake/com.apple.TimeMachine.plist",
               preferencesWith({"2026-12-15T08:10:00Z", "2026-12-15T20:00:00Z", "2026-12-16T09:00:00Z"}));
  writeStore("activity.jsonl", entryLine("2026-12-15T08:00:00Z", "backup", "Started a scheduled backup") +
                                   entryLine("2026-12-16T04:00:00Z", "error", "Couldn't start a backup: disk busy") +
                                   entryLine("2026-12-16T08:45:00Z", "backup", "Started a scheduled backup") +
                                   entryLine("2026-12-16T11:00:00Z", "backup", "Started a scheduled backup"));
  const auto json = quillon({"history", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  // The pairs come newest first. 08:45 to 09:00 is 15 minutes, so 900 seconds, and 08:00 to 08:10
  // is 600. A start that failed carries its reason, and values that aren't known are null.
  EXPECT_EQ(parsed(json.out), Json::parse(R"({"formVersion": 1, "backups": [
    {"started": "2026-12-16T11:00:00Z", "completed": null, "seconds": null, "outcome": "unknown"},
    {"started": "2026-12-16T08:45:00Z", "completed": "2026-12-16T09:00:00Z", "seconds": 900, "outcome": "completed"},
    {"started": "2026-12-16T04:00:00Z", "completed": null, "seconds": null, "outcome": "failed", "reason": "disk busy"},
    {"started": null, "completed": "2026-12-15T20:00:00Z", "seconds": null, "outcome": "completed"},
    {"started": "2026-12-15T08:00:00Z", "completed": "2026-12-15T08:10:00Z", "seconds": 600, "outcome": "completed"}]})"));
  // The limit keeps the newest three of the five. 04:00Z is 11 PM of the day before in New York,
  // so the date in the words differs from the one in the JSON.
  const auto words = quillon({"history", "--limit", "3"});
  EXPECT_EQ(words.out,
            "started 12/16/2026, 6:00\u202FAM, not known to have completed\n"
            "started 12/16/2026, 3:45\u202FAM, completed 12/16/2026, 4:00\u202FAM (15 minutes)\n"
            "started 12/15/2026, 11:00\u202FPM, failed to start: disk busy\n");
}

// A span of time stands in an English sentence ("more than … old", "… ago",
// "(…)" after "completed"), so it is English in every locale: the locale's
// units made "more than 12 Std. old", and a backup of 30 seconds read
// "(0 min)". The clock stands at a fraction of a second past 21:00:30.
TEST_F(Companion, SpansOfTimeAreEnglishBesideTheLocalesDates) {
  settings(true, false);
  // 12 hours and 30.75 seconds after the last backup: over the limit, but still 12 whole hours in
  // words.
  environment["QUILLON_E2E_NOW"] = "2026-12-16T21:00:30.75Z";
  folder.write("fake/com.apple.TimeMachine.plist", preferencesWith({"2026-12-16T09:00:00Z"}));
  // 30 seconds before the completion at 09:00Z, a span too short for a whole minute.
  writeStore("activity.jsonl", entryLine("2026-12-16T08:59:30Z", "backup", "Started a scheduled backup"));
  const struct {
    Locale locale;
    // The last backup, its start and its end as the locale writes them.
    std::string last;
    // The seconds are left out of the date, so 08:59:30Z reads as 59 minutes past and not as the
    // next minute.
    std::string started;
  } cases[] = {
      {kAmerican, "12/16/2026, 4:00\u202FAM", "12/16/2026, 3:59\u202FAM"},
      {kGerman, "16.12.2026, 10:00", "16.12.2026, 09:59"},
      {kFrench, "16/12/2026 10:00", "16/12/2026 09:59"},
      {kJapanese, "2026/12/16 18:00", "2026/12/16 17:59"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale.lang);
    const auto status = quillon({"status"}, c.locale);
    EXPECT_NE(status.out.find("\n  The last backup, " + c.last + ", is more than 12 hours old\n"), std::string::npos)
        << status.out;
    const auto doctor = quillon({"doctor"}, c.locale);
    EXPECT_NE(doctor.out.find("\nFAIL  The last backup is from " + c.last + ", 12 hours ago, more than 12 hours. "),
              std::string::npos)
        << doctor.out;
    EXPECT_EQ(quillon({"history"}, c.locale).out,
              "started " + c.started + ", completed " + c.last + " (under a minute)\n");
  }
}

// Texts that a tool, or whoever can write the log, may hand over: an escape
// sequence that retitles the window, a bell, one that clears the screen, a
// carriage return that paints a false line over the true one, C1's CSI as a
// character, and a direction override; the log holds them escaped, as JSON
// does. The tool's message also ends in a byte that is not UTF-8.
const std::string kHostileInJson = R"(busy\u001b]0;owned\u0007\u001b[2J\rAll is well\u009b31m\u202edlrow)";
// The literal is split because a hexadecimal escape takes in all the hexadecimal digits that
// follow. Unsplit, the 31 after \x9B and the d after \xAE would become part of the escapes.
const std::string kHostile =
    "busy\x1B]0;owned\x07\x1B[2J\rAll is well\xC2\x9B"
    "31m\xE2\x80\xAE"
    "dlrow";
const std::string kHostileShown = R"(busy\x1B]0;owned\x07\x1B[2J\rAll is well\u009B31m\u202Edlrow)";

// Nothing in `text` that a terminal acts on: valid UTF-8 whose only control
// is the line feed that ends each line.
::testing::AssertionResult terminalSafe(const std::string& text) {
  if (!isValidUtf8(text)) return ::testing::AssertionFailure() << "not UTF-8: " << text;
  for (const char c : text) {
    // A plain char may be signed, and then every byte from 0x80 up would be negative and count as
    // below 0x20. The conversion keeps the bytes of longer UTF-8 characters apart from real
    // controls.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n') || byte == 0x7F) {
      return ::testing::AssertionFailure() << "control " << static_cast<int>(byte) << " in: " << text;
    }
  }
  // These two take more than one byte in UTF-8, so the loop over single bytes can't find them.
  // They are the two of that kind in kHostile.
  for (const char* control : {"\xC2\x9B", "\xE2\x80\xAE"}) {
    if (text.find(control) != std::string::npos) return ::testing::AssertionFailure() << "a control in: " << text;
  }
  return ::testing::AssertionSuccess();
}

TEST_F(Companion, TextFromOutsideReachesTheTerminalVisibleAndHarmless) {
  settings(true, false);
  writeStore("activity.jsonl",
             entryLine("2026-12-16T10:00:00Z", "error", "Couldn't start a backup: " + kHostileInJson));
  // The same logged message comes out by three ways, as an entry, as a failed start and as an item
  // that needs attention, and each has to show it escaped.
  const struct {
    std::vector<std::string> arguments;
    std::string shows;
  } cases[] = {
      {{"log"}, "error  Couldn't start a backup: " + kHostileShown + "\n"},
      {{"history"}, "failed to start: " + kHostileShown + "\n"},
      {{"status"}, "The last backup start failed: " + kHostileShown + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const auto words = quillon(c.arguments);
    EXPECT_TRUE(terminalSafe(words.out));
    EXPECT_NE(words.out.find(c.shows), std::string::npos) << words.out;
    // The JSON forms escape the controls as the log does, and read as JSON.
    auto arguments = c.arguments;
    arguments.push_back("--json");
    const auto json = quillon(arguments);
    EXPECT_TRUE(terminalSafe(json.out));
    // The escapes stay exactly as they were in the log, so no second round of escaping has doubled
    // the backslashes.
    EXPECT_NE(json.out.find(kHostileInJson), std::string::npos) << json.out;
    EXPECT_TRUE(parseJson(json.out)) << json.out;
  }

  // The tool's own message, on the status and on doctor's check of the tool.
  folder.write("fake/status.exit", "1");
  // The byte 0xFF occurs nowhere in valid UTF-8, so it tests the repair of broken text beside the
  // escaping of controls.
  folder.write("fake/status.err", kHostile + " \xFF\n");
  for (const char* command : {"status", "doctor"}) {
    SCOPED_TRACE(command);
    const auto words = quillon({command});
    EXPECT_EQ(words.status, 1);
    EXPECT_TRUE(terminalSafe(words.out));
    // The runner has made the byte that is not UTF-8 a U+FFFD already.
    EXPECT_NE(words.out.find(kHostileShown + " \xEF\xBF\xBD"), std::string::npos) << words.out;
    const auto json = quillon({command, "--json"});
    EXPECT_TRUE(terminalSafe(json.out));
    EXPECT_TRUE(parseJson(json.out)) << json.out;
  }
  // A tick's report, which holds the message of a start that failed.
  std::filesystem::remove(folder.path() / "fake/status.exit");
  // The interval of 0 makes a backup due, and the fake tool is told to refuse the start, so its
  // message ends up in the tick's report.
  settings(true, false, 0);
  folder.write("fake/startbackup.exit", "1");
  folder.write("fake/startbackup.err", kHostile + "\n");
  const auto tick = quillon({"run"});
  EXPECT_TRUE(terminalSafe(tick.out));
  EXPECT_NE(tick.out.find(kHostileShown), std::string::npos) << tick.out;
}

// Dates in the JSON forms read as they do in words, "12/16/2026", not
// "12\/16\/2026".
TEST_F(Companion, JsonKeepsTheSlashesOfDates) {
  settings(true, false);
  environment["QUILLON_E2E_NOW"] = "2026-12-16T21:00:01Z";
  const auto json = quillon({"status", "--json"});
  // The literal stands for a backslash followed by a slash. JSON allows that form, so a parser
  // wouldn't show the difference and the raw text is searched instead.
  EXPECT_EQ(json.out.find("\\/"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("The last backup, 12/16/2026, 4:00\u202FAM, is more than 12 hours old"), std::string::npos)
      << json.out;
}

// Weekdays come back by name, as they were given; the file keeps numbers.
TEST_F(Companion, SetEchoesWeekdaysByName) {
  const auto result = quillon({"set", "schedule.isEnabled=true", "schedule.mode=calendar", "schedule.times=09:00,18:30",
                               "schedule.weekdays=Mon,Wed,Fri"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(
      result.out,
      "schedule.isEnabled=true\nschedule.mode=calendar\nschedule.times=09:00,18:30\nschedule.weekdays=Mon,Wed,Fri\n");
  // Mon, Wed and Fri are 2, 4 and 6 when the week begins with Sunday as 1. The names are for the
  // command line alone.
  EXPECT_EQ(parsed(read(store / "settings.json"))["schedule"]["weekdays"], Json::parse("[2, 4, 6]"));
}

TEST_F(Companion, HelpFitsEightyColumnsAndNamesNoParserTypes) {
  // The general help comes first and then that of the commands named below, each asked for through
  // its own --help.
  std::vector<std::vector<std::string>> helps = {{"--help"}};
  for (const char* command : {"status", "doctor", "next", "history", "log", "pause", "resume", "check", "settings",
                              "set", "snapshots", "run", "register", "unregister"}) {
    helps.push_back({command, "--help"});
  }
  for (const auto& arguments : helps) {
    SCOPED_TRACE(arguments.front());
    const auto help = quillon(arguments);
    EXPECT_EQ(help.status, 0);
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
      // Counts bytes, which equals columns as long as the help is plain ASCII.
      EXPECT_LE(line.size(), 80u) << line;
      for (const char* type : {"UINT", "INT", "TEXT", "FLOAT", "[1 - "})
        EXPECT_EQ(line.find(type), std::string::npos) << line;
    }
  }
}

TEST_F(Companion, AUsageErrorShowsTheUsageLineAndAMistypedCommandItsNearest) {
  // Here the whole of standard error is compared: what is wrong, the usage line of the command
  // concerned, and where to read more. A nearby command is suggested for "stauts", while
  // "frobnicate" resembles none and gets no suggestion.
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      // The message names a command, as the usage line does.
      {{}, "A command is required\nUsage: quillon [OPTIONS] COMMAND\nRun \"quillon --help\" for more information.\n"},
      {{"stauts"},
       "Unknown command: stauts (did you mean status?)\nUsage: quillon [OPTIONS] COMMAND\n"
       "Run \"quillon --help\" for more information.\n"},
      // What is wrong with the argument, in words.
      {{"set", "schedule.isEnabled"},
       "\"schedule.isEnabled\" has no value: write it as schedule.isEnabled=VALUE\n"
       "Usage: quillon set [OPTIONS] CHANGES...\nRun \"quillon set --help\" for more information.\n"},
      {{"frobnicate"},
       "Unknown command: frobnicate\nUsage: quillon [OPTIONS] COMMAND\n"
       "Run \"quillon --help\" for more information.\n"},
      {{"next", "--count", "0"},
       "--count: \"0\" is not a whole number from 1 to 10000\nUsage: quillon next [OPTIONS]\n"
       "Run \"quillon next --help\" for more information.\n"},
      {{"log", "--limit", "0"},
       "--limit: \"0\" is not a whole number from 1 to 1000000\nUsage: quillon log [OPTIONS]\n"
       "Run \"quillon log --help\" for more information.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "no arguments" : c.arguments.back());
    const auto result = quillon(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

// The completions that the build wrote from the command line offer every
// command that `quillon --help` lists, and every key of `set`.
TEST_F(Companion, CompletionsOfferEveryCommandAndKey) {
  const std::string help = quillon({"--help"}).out;
  std::vector<std::string> commands;
  // Starts reading at the heading of the command list, so that the options above it aren't taken
  // for commands.
  std::istringstream lines(help.substr(help.find("Subcommands:")));
  std::string line;
  // Skips the heading itself. The loop that follows then takes the indented lines, and from each
  // the text between the two leading spaces and the next space.
  std::getline(lines, line);
  while (std::getline(lines, line) && line.starts_with("  ")) commands.push_back(line.substr(2, line.find(' ', 2) - 2));
  // Makes sure that the list was really found. With too few commands the checks below would pass
  // without having tested much.
  ASSERT_GE(commands.size(), 14u) << help;
  const std::filesystem::path completions = QUILLON_COMPLETIONS_DIR;
  for (const char* file : {"quillon.bash", "_quillon", "quillon.fish"}) {
    SCOPED_TRACE(file);
    const std::string script = read(completions / file);
    // The space in front keeps a command from being found merely as the tail of a longer word.
    for (const std::string& command : commands) EXPECT_NE(script.find(" " + command), std::string::npos) << command;
    EXPECT_NE(script.find("schedule.quietStart="), std::string::npos);
  }
}


// What a profile says of itself and of the settings it forces: its UUIDs,
// its name and the forced dictionary.
struct ProfileRead {
  std::string profileUuid;
  std::string payloadUuid;
  std::string displayName;
  PropertyList::Dictionary forced;
};
// Unpacks a configuration profile from the outside in: the profile's dictionary, its first
// payload, the preference domain of the agent, the first forced entry and finally the settings in
// it. Both UUIDs are taken along the way, one from the profile and one from the payload.
ProfileRead readProfile(const std::string& xml) {
  ProfileRead read;
  const auto list = parsePropertyList(xml);
  const auto* profile = list ? list->as<PropertyList::Dictionary>() : nullptr;
  if (profile == nullptr) {
    // Records a failure with the text and returns empty members, since a function with a result
    // can't use the ASSERT macros.
    ADD_FAILURE() << "not a profile: " << xml;
    return read;
  }
  // Gives an empty string for a key that is missing or isn't text, so a gap shows as a failed
  // comparison in the test.
  const auto text = [](const PropertyList::Dictionary& dictionary, std::string_view key) {
    const PropertyList* value = entry(dictionary, key);
    return value != nullptr && value->as<std::string>() ? *value->as<std::string>() : std::string();
  };
  read.profileUuid = text(*profile, "PayloadUUID");
  read.displayName = text(*profile, "PayloadDisplayName");
  const auto& payload =
      *entry(*profile, "PayloadContent")->as<PropertyList::Array>()->front().as<PropertyList::Dictionary>();
  read.payloadUuid = text(payload, "PayloadUUID");
  const auto& domains = *entry(payload, "PayloadContent")->as<PropertyList::Dictionary>();
  const auto& forced =
      *entry(*entry(domains, "app.quillon.agent")->as<PropertyList::Dictionary>(), "Forced")->as<PropertyList::Array>();
  read.forced =
      *entry(*forced.front().as<PropertyList::Dictionary>(), "mcx_preference_settings")->as<PropertyList::Dictionary>();
  return read;
}

TEST_F(Companion, ProfileForcesTheSettingsWithFreshUuidsOnEveryRun) {
  // Two values that differ from the defaults in the tests' view, so the profile can be seen to
  // carry the saved settings.
  ASSERT_EQ(quillon({"set", "schedule.intervalHours=6", "snapshots.maxCount=9"}).status, 0);
  // An accented letter, a typographic apostrophe, a dash and two Japanese characters, which must
  // pass through the command line and the XML unchanged.
  const std::string name = "Sauvegardes de l\u2019\u00e9quipe \u2014 \u6771\u4eac";
  const auto printed = quillon({"profile", "--identifier", "com.example.quillon", "--name", name});
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(printed.err, "");
  const std::filesystem::path file = folder.path() / "for the fleet.mobileconfig";
  // Names two keys, so only these are to be forced, and writes to a file whose name contains
  // spaces.
  const auto written = quillon({"profile", "schedule.intervalHours", "snapshots.maxCount", "-o", file.string()});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "Wrote " + file.string() + "\n");

  const ProfileRead first = readProfile(printed.out);
  const ProfileRead second = readProfile(read(file));
  EXPECT_EQ(first.displayName, name);
  EXPECT_EQ(second.displayName, "Quillon settings");
  // A set drops duplicates, so four members mean that all four UUIDs differ, between the two runs
  // as well as between a profile and its payload.
  const std::set<std::string> uuids{first.profileUuid, first.payloadUuid, second.profileUuid, second.payloadUuid};
  EXPECT_EQ(uuids.size(), 4u);
  for (const std::string& uuid : uuids) EXPECT_TRUE(Uuid::parse(uuid).has_value()) << uuid;
  // Without any key named the profile forces all the settings, whether they were changed or not.
  EXPECT_EQ(first.forced.size(), settingKeys.size());
  EXPECT_EQ(*entry(first.forced, "schedule.intervalHours"), PropertyList(std::int64_t{6}));
  // The keys of the forced dictionary are the dotted names, and the numbers are stored as
  // integers, not as text.
  EXPECT_EQ(second.forced, (PropertyList::Dictionary{{"schedule.intervalHours", PropertyList(std::int64_t{6})},
                                                     {"snapshots.maxCount", PropertyList(std::int64_t{9})}}));
}

// One cause for each stage: the settings themselves, the keys asked for, the identifier and the
// place to write to. The output file must not appear in any of them, so that a refused profile
// can't be mistaken for a finished one.
TEST_F(Companion, ProfileRefusesAndWritesNothing) {
  const std::filesystem::path file = folder.path() / "refused.mobileconfig";
  const struct {
    const char* name;
    std::string settings;  // empty: none
    std::vector<std::string> arguments;
    std::string reason;
  } cases[] = {
      {"unreadable settings",
       "{\"schedule\": ",
       {},
       "Couldn't make a profile of the settings: settings.json can't be read: "},
      {"a key that is no setting",
       "",
       {"snapshots.maxCounts"},
       "there is no setting snapshots.maxCounts (did you mean snapshots.maxCount?)"},
      {"an identifier that is not reverse-DNS",
       "",
       {"--identifier", "my profile"},
       "the identifier \"my profile\" is not reverse-DNS"},
      {"a folder that is not there",
       "",
       {"-o", (folder.path() / "missing/x.mobileconfig").string()},
       "Couldn't write "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a settings file, so the unreadable one of the first case can't be
    // the reason for a later refusal.
    std::filesystem::remove(store / "settings.json");
    if (!c.settings.empty()) writeStore("settings.json", c.settings);
    std::vector<std::string> arguments{"profile", "-o", file.string()};
    // The last case brings its own -o with another path. Cutting the list down to the command's
    // name keeps the option from being given twice.
    if (c.arguments.size() == 2 && c.arguments[0] == "-o") arguments.resize(1);
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto result = quillon(arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

}  // namespace
}  // namespace quillon
