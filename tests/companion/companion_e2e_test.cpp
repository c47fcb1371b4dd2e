// The real `quillon` executable against the fake tool of the agent's
// end-to-end tests, with a temporary HOME, TZ and LANG, and a clock fixed
// through QUILLON_E2E_NOW.

#include <gtest/gtest.h>

#include "store/store.h"
#include "support/agent_folder.h"
#include "util/iso8601.h"
#include "util/json.h"

namespace quillon {
namespace {

// Time Machine's last backup at 09:00Z on the day of kNow.
const char* const kPreferences = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>AutoBackup</key><false/><key>Destinations</key><array><dict>
<key>SnapshotDates</key><array><date>2026-12-16T09:00:00Z</date></array></dict></array></dict></plist>
)";
const char* const kNow = "2026-12-16T12:00:00Z";
const char* const kState =
    "{\n  \"lastAttempt\" : \"2026-12-16T10:00:00Z\",\n  \"lastCheck\" : \"2026-12-16T11:55:00Z\",\n"
    "  \"lastCleanup\" : \"2026-12-16T11:00:00Z\"\n}";

struct Locale {
  const char* lang;
  const char* zone;
};
const Locale kAmerican{"en_US.UTF-8", "America/New_York"};
const Locale kGerman{"de_DE.UTF-8", "Europe/Berlin"};

class Companion : public ::testing::Test, protected testing::AgentFolder {
 protected:
  Companion() {
    folder.write("fake/com.apple.TimeMachine.plist", kPreferences);
    environment["QUILLON_E2E_NOW"] = kNow;
  }

  testing::AgentRun quillon(const std::vector<std::string>& arguments) const {
    return testing::runProgram(QUILLON_E2E_COMPANION, arguments, folder.path(), environment);
  }
  testing::AgentRun quillon(const std::vector<std::string>& arguments, const Locale& locale) {
    environment["LANG"] = locale.lang;
    environment["TZ"] = locale.zone;
    return quillon(arguments);
  }
  void writeStore(const std::string& name, const std::string& text) const {
    folder.write("home/.local/share/Quillon/" + name, text);
  }
  static Json parsed(const std::string& text) {
    auto value = parseJson(text);
    EXPECT_TRUE(value) << text;
    return value ? *value : Json();
  }
  Store storeOf() const { return Store(store); }
};

TEST_F(Companion, StatusSaysWhatTheAgentWouldDoInEitherLocale) {
  settings(true, false);
  writeStore("state.json", kState);
  const struct {
    Locale locale;
    std::string expected;
  } cases[] = {
      {kAmerican,
       "Backups: every 4 hours, on mains power only\nNext backup: 12/16/26, 9:00\u202FAM\n"
       "Last backup: 12/16/26, 4:00\u202FAM\nLast attempt: 12/16/26, 5:00\u202FAM\nLast check: 12/16/26, 6:55\u202FAM\n"
       "Last cleanup: 12/16/26, 6:00\u202FAM\n"
       "Snapshots: off (when on: keep at most 2 snapshots)\n"
       "Agent: unavailable: there is no service manager on this system\n"},
      {kGerman,
       "Backups: every 4 hours, on mains power only\nNext backup: 16.12.26, 15:00\n"
       "Last backup: 16.12.26, 10:00\nLast attempt: 16.12.26, 11:00\nLast check: 16.12.26, 12:55\n"
       "Last cleanup: 16.12.26, 12:00\n"
       "Snapshots: off (when on: keep at most 2 snapshots)\n"
       "Agent: unavailable: there is no service manager on this system\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale.lang);
    const auto result = quillon({"status"}, c.locale);
    EXPECT_EQ(result.status, 0);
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
  const Json state = parsed(read(store / "state.json"));
  EXPECT_EQ(status["decision"], "notDue");
  // The later of Time Machine's last backup (09:00) and the last attempt (10:00), plus 4 hours.
  EXPECT_EQ(status["next"], "2026-12-16T14:00:00Z");
  EXPECT_EQ(status["lastBackup"], "2026-12-16T09:00:00Z");
  for (const char* member : {"lastAttempt", "lastCheck", "lastCleanup"}) {
    SCOPED_TRACE(member);
    EXPECT_EQ(status[member], state[member]);
  }
  EXPECT_EQ(status["registration"], "unavailable");
  EXPECT_FALSE(status.contains("waiting"));
  EXPECT_FALSE(status.contains("settingsProblem"));
}

TEST_F(Companion, StatusWaitsForTheReasonThatATickThenRecords) {
  settings(true, false, 1);
  folder.write("fake/power_supply/ACAD/online", "0\n");
  folder.write("fake/power_supply/BAT0/type", "Battery\n");
  const auto status = quillon({"status", "--json"});
  ASSERT_EQ(status.status, 0) << status.err;
  const Json outlook = parsed(status.out);
  EXPECT_EQ(outlook["decision"], "wait");
  EXPECT_EQ(outlook["waiting"], Json::parse(R"({"onBattery":{}})"));

  const auto words = quillon({"status"});
  EXPECT_NE(words.out.find("Next backup: due; Waiting for the Mac to be connected to power\n"), std::string::npos)
      << words.out;

  const auto tick = quillon({"run"});
  EXPECT_EQ(tick.status, 0);
  EXPECT_EQ(tick.out, "Waiting for the Mac to be connected to power\n");
  EXPECT_EQ(parsed(read(store / "state.json"))["waiting"], outlook["waiting"]);
  EXPECT_EQ(parsed(read(store / "state.json"))["lastCheck"], kNow);
}

TEST_F(Companion, StatusNamesTheProblemOfUnreadableSettings) {
  writeStore("settings.json", "{\"schedule\": {\"isEnabled\": true,}}");
  const auto json = quillon({"status", "--json"});
  ASSERT_EQ(json.status, 0);
  const Json status = parsed(json.out);
  EXPECT_EQ(status["decision"], "off");
  EXPECT_EQ(status["settingsProblem"], "line 1, column 33: syntax error while parsing object key - unexpected '}'; "
                                       "expected string literal");
  const auto words = quillon({"status"});
  EXPECT_NE(words.out.find("Settings: " + (store / "settings.json").string() +
                           " can't be read, so the agent uses the defaults (everything off): line 1, column 33"),
            std::string::npos)
      << words.out;
}

TEST_F(Companion, RunTicksAndADryRunChangesNothing) {
  settings(true, true, 0);
  const auto dry = quillon({"run", "--dry-run"});
  EXPECT_EQ(dry.status, 0);
  EXPECT_EQ(dry.out, "Would run: Deleted 1 local snapshot\nWould start a backup\n");
  EXPECT_FALSE(std::filesystem::exists(store / "state.json"));

  const auto tick = quillon({"run"});
  EXPECT_EQ(tick.status, 0);
  EXPECT_EQ(tick.out, "Deleted 1 local snapshot\nStarted a backup\n");
  const Json state = parsed(read(store / "state.json"));
  EXPECT_EQ(state["lastAttempt"], kNow);
  EXPECT_EQ(state["lastCleanup"], kNow);
}

}  // namespace
}  // namespace quillon
