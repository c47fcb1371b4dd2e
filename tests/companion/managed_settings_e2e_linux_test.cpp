// The organization's settings file against the real `quillon` and the real
// agent: its values hold over settings.json in the tick and in every
// command, a file anyone else could have put there is refused whole, an
// invalid value is ignored with its reason, and the tick logs that once.
// The executables read "fake/managed.json" of their folder, owned by the
// user who built the suite (root on the test machines, as in production).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/agent_folder.h"
#include "util/json.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Noon UTC, the instant the commands started by `quillon()` take as now. With the last attempt at
// 10:00, a 4-hour interval falls due at 14:00 and a 1-hour interval fell due at 11:00, so the
// output shows which interval was used.
const char* const kNow = "2026-12-16T12:00:00Z";
// The last attempt two hours ago: the person's 4 hours are not due, the
// organization's 1 hour is.
const char* const kState = R"({"lastAttempt": "2026-12-16T10:00:00Z"})";
const char* const kManaged = R"({"schedule.intervalHours": 1, "snapshots.maxCount": 5})";
// The ending of the reasons for which a file is refused as a whole. A reason about a single value
// has its own ending, since the other values of that file still count.
const std::string kNone = ", so none of the organization's settings in it is used";

// Two ways of running the programs meet here. `quillon()` passes `environment`, and with it the
// fixed clock, while `run()` starts the agent, whose ticks follow the real clock. Both work on the
// same folder, so what one writes to the settings, the state or the log the other finds.
class ManagedSettingsE2E : public ::testing::Test, protected testing::AgentFolder {
 protected:
  ManagedSettingsE2E() {
    environment["QUILLON_E2E_NOW"] = kNow;
    // The mode is set explicitly because that of a new folder depends on the umask. Under a umask
    // of 002 it would be 0775, and a folder its group may write is itself a ground for refusing
    // the file.
    fs::create_directories(fake);
    ::chmod(fake.c_str(), 0755);
    // Schedule on, snapshots off and, with no third argument, an interval of 4 hours. The expected
    // outputs below rest on these values.
    settings(true, false);
    folder.write("home/.local/share/Quillon/state.json", kState);
  }
  testing::AgentRun quillon(const std::vector<std::string>& arguments) const {
    return testing::runProgram(QUILLON_E2E_COMPANION, arguments, folder.path(), environment);
  }
  // The text is written before the mode is set, so that a mode of 0000 still leaves a file with
  // contents. The chmod also makes modes such as 0666 exact, whatever the umask.
  void manage(const std::string& text, mode_t mode = 0644) const {
    folder.write("fake/managed.json", text);
    ::chmod(managed.c_str(), mode);
  }
  // Reads the log afresh at each call, in the order of its lines. A line that isn't JSON, or has
  // no message, yields an empty string instead of being dropped, so it still counts in the sizes
  // the tests compare.
  std::vector<std::string> messages() const {
    std::vector<std::string> found;
    for (const std::string& line : lines(store / "activity.jsonl")) {
      found.push_back(parseJson(line).value_or(Json::object()).value("message", std::string()));
    }
    return found;
  }
  static Json parsed(const std::string& text) { return parseJson(text).value_or(Json()); }

  // Must stay above `managed`, whose initializer uses it: members are initialized in the order of
  // their declaration, after the base class that holds `folder` and before the constructor's body.
  fs::path fake = folder.path() / "fake";
  fs::path managed = fake / "managed.json";
};

TEST_F(ManagedSettingsE2E, TheForcedValuesHoldInEveryCommandAndTheFileKeepsThePersons) {
  // Kept to compare the file byte for byte after the refused `set`.
  const std::string own = read(store / "settings.json");
  // Without the organization's file the next backup is at 10:00 + 4 hours = 14:00 UTC, shown as
  // 9:00 in a time zone five hours behind. The escape takes exactly four hex digits, so the "A" of
  // "AM" is not read as part of it.
  EXPECT_EQ(quillon({"run", "--dry-run"}).out, "Next backup 12/16/2026, 9:00\u202FAM\n");
  manage(kManaged);

  const auto status = quillon({"status"});
  EXPECT_NE(status.out.find("Backups: every hour, on mains power only\nNext backup: due now"), std::string::npos)
      << status.out;
  // The forced count is shown although snapshots are off: forcing a limit doesn't turn them on.
  EXPECT_NE(status.out.find("Snapshots: off (when on: keep at most 5 snapshots)\n"
                            "Set by your organization: schedule.intervalHours, snapshots.maxCount\n"),
            std::string::npos)
      << status.out;
  const Json statusJson = parsed(quillon({"status", "--json"}).out);
  EXPECT_EQ(statusJson["managed"], Json::array({"schedule.intervalHours", "snapshots.maxCount"}));
  EXPECT_EQ(statusJson["decision"], "start");

  // The overdue backup counts as starting now, at 12:00, and the one after it follows an hour
  // later, not the 11:00 at which the first fell due.
  EXPECT_EQ(parsed(quillon({"next", "--count", "2", "--json"}).out),
            Json::array({"2026-12-16T12:00:00Z", "2026-12-16T13:00:00Z"}));

  const auto words = quillon({"settings"});
  EXPECT_NE(words.out.find("schedule.intervalHours=1  (set by your organization)\n"), std::string::npos) << words.out;
  // The line break right after the value shows that a key of the person's own carries no mark.
  EXPECT_NE(words.out.find("schedule.requiresPower=true\n"), std::string::npos) << words.out;
  const Json settingsJson = parsed(quillon({"settings", "--json"}).out);
  EXPECT_EQ(settingsJson["schedule"]["intervalHours"], 1);
  EXPECT_EQ(settingsJson["snapshots"]["maxCount"], 5);
  EXPECT_EQ(settingsJson["managed"], Json::array({"schedule.intervalHours", "snapshots.maxCount"}));

  // The first key could be changed by itself. Paired with a forced one it must not be: the command
  // is refused as a whole and the file stays as it was.
  const auto refused = quillon({"set", "schedule.requiresPower=false", "schedule.intervalHours=2"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "schedule.intervalHours is set by your organization and can't be changed here\n"
            "Nothing was changed.\n");
  EXPECT_EQ(read(store / "settings.json"), own);

  // A key of the person's own still changes, and the file keeps the
  // person's interval under the organization's.
  const auto changed = quillon({"set", "schedule.requiresPower=false"});
  EXPECT_EQ(changed.status, 0) << changed.err;
  EXPECT_EQ(parsed(read(store / "settings.json"))["schedule"]["intervalHours"], 4);

  const auto tick = quillon({"run"});
  EXPECT_EQ(tick.out, "Started a backup\n") << tick.err;

  // Without the file, the person's values are back.
  fs::remove(managed);
  // The line now ends after the interval, without "on mains power only", because the `set` above
  // turned `schedule.requiresPower` off.
  EXPECT_NE(quillon({"status"}).out.find("Backups: every 4 hours\n"), std::string::npos);
  EXPECT_EQ(parsed(quillon({"status", "--json"}).out)["managed"], Json::array());
}

TEST_F(ManagedSettingsE2E, TheAgentsTickUsesTheForcedValues) {
  manage(R"({"schedule.intervalHours": 1})");
  // The agent reads the real clock, so the attempt lies far enough back to be overdue whenever the
  // suite runs.
  folder.write("home/.local/share/Quillon/state.json", R"({"lastAttempt": "2000-01-01T00:00:00Z"})");
  settings(true, false, 8760);
  const auto tick = run();
  EXPECT_EQ(tick.status, 0) << tick.err;
  EXPECT_EQ(tick.out, "Started a backup\n");
  // The first tick has just made an attempt, so another is not due yet. Its time depends on the
  // real clock, hence the comparison of the beginning alone.
  const auto again = run();
  EXPECT_EQ(again.out.rfind("Next backup ", 0), 0U) << again.out;
}

TEST_F(ManagedSettingsE2E, AFileSomeoneElseCouldHavePutThereIsRefusedWhole) {
  // Decides which cases can be set up: giving a file to another user takes root, and a mode of
  // 0000 stops everyone but root. It also decides which owner the reasons name.
  const bool root = ::geteuid() == 0;
  const struct {
    const char* name;
    bool runs;
    std::function<void()> make;
    std::string reason;
  } cases[] = {
      {"a symbolic link", true,
       [this] {
         // The link leads to valid settings, so the link itself is what gets refused.
         folder.write("elsewhere.json", kManaged);
         fs::create_symlink(folder.path() / "elsewhere.json", managed);
       },
       "it is a symbolic link, not a file of its own"},
      {"a folder", true, [this] { fs::create_directory(managed); }, "it is not a regular file"},
      {"a FIFO", true, [this] { ::mkfifo(managed.c_str(), 0644); }, "it is not a regular file"},
      {"another user's file", root,
       [this] {
         manage(kManaged);
         (void)::chown(managed.c_str(), 65534, 65534);
       },
       "it is owned by user 65534, not by root"},
      {"writable by its group", true, [this] { manage(kManaged, 0664); },
       std::string("it can be written by others than ") + (root ? "root" : "user " + std::to_string(::geteuid())) +
           " (mode 0664)"},
      {"writable by anyone", true, [this] { manage(kManaged, 0666); },
       std::string("it can be written by others than ") + (root ? "root" : "user " + std::to_string(::geteuid())) +
           " (mode 0666)"},
      {"in a folder anyone may write", true,
       [this] {
         // The file keeps its sound mode of 0644, which leaves the folder as the one reason for
         // refusal.
         manage(kManaged);
         ::chmod(fake.c_str(), 01777);
       },
       std::string("its folder fake can be written by others than ") +
           (root ? "root" : "user " + std::to_string(::geteuid())) + " (mode 1777)"},
      // Root reads a file of mode 0000.
      {"unreadable", !root, [this] { manage(kManaged, 0000); }, "it can't be read (Permission denied)"},
      {"not JSON", true, [this] { manage("{\"schedule.intervalHours\": 1,}"); },
       "line 1, column 30: syntax error while parsing object key - unexpected '}'; expected string literal, so none "
       "of the organization's settings is used"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.runs) continue;
    std::error_code ignored;
    // Clears what the last case left, be it a link, a folder or a FIFO, since the next one needs
    // the name free. A link is removed without its target. The folder's mode is restored before
    // `make`, which may change it again.
    fs::remove_all(managed, ignored);
    ::chmod(fake.c_str(), 0755);
    c.make();
    // The JSON error already has its own ending and gets no second one. Its column 30 is the
    // closing brace, just after the trailing comma in column 29.
    const std::string line = "fake/managed.json: " + (c.reason.ends_with("is used") ? c.reason : c.reason + kNone);
    // For the FIFO this also shows that the command returns: an ordinary blocking open for reading
    // would wait for a writer.
    const auto check = quillon({"check"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, line + "\n");
    const auto doctor = quillon({"doctor"});
    EXPECT_NE(doctor.out.find("FAIL  Your organization's settings have a problem: " + line), std::string::npos)
        << doctor.out;
    // The person's values hold.
    EXPECT_EQ(parsed(quillon({"status", "--json"}).out)["managed"], Json::array());
    EXPECT_NE(quillon({"settings"}).out.find("schedule.intervalHours=4\n"), std::string::npos);
    EXPECT_EQ(quillon({"run", "--dry-run"}).out, "Next backup 12/16/2026, 9:00\u202FAM\n");
  }
  ::chmod(fake.c_str(), 0755);
}

TEST_F(ManagedSettingsE2E, AnInvalidValueIsIgnoredAndItsReasonShown) {
  const struct {
    const char* name;
    const char* text;
    std::string reason;
  } cases[] = {
      {"a text for a number", R"({"schedule.intervalHours": "1"})",
       "schedule.intervalHours: \"1\" is a string, not a whole number; the organization's value is ignored"},
      {"out of range", R"({"schedule.intervalHours": 0})",
       "schedule.intervalHours: an interval below 1 hour starts a backup at every start of the agent; the "
       "organization's value is ignored (allowed: 1 to 8760)"},
      {"an unknown key", R"({"schedule.intervalHour": 1})",
       "schedule.intervalHour: there is no such setting (did you mean schedule.intervalHours?); it is ignored"},
  };
  // Nothing is cleared between these cases, as `manage` overwrites the same regular file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    manage(c.text);
    const auto check = quillon({"check"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "fake/managed.json: " + c.reason + "\n");
    const Json doctor = parsed(quillon({"doctor", "--json"}).out).at("checks");
    ASSERT_TRUE(doctor.is_array());
    // The position is part of the expectation: the settings are the third check in the list.
    EXPECT_EQ(doctor[2]["check"], "settings");
    EXPECT_EQ(doctor[2]["outcome"], "failed");
    EXPECT_EQ(doctor[2]["text"], "Your organization's settings have a problem: fake/managed.json: " + c.reason +
                                     ". Tell whoever manages this Mac");
    EXPECT_NE(quillon({"settings"}).out.find("schedule.intervalHours=4\n"), std::string::npos);
    EXPECT_EQ(quillon({"run", "--dry-run"}).out, "Next backup 12/16/2026, 9:00\u202FAM\n");
  }
}

TEST_F(ManagedSettingsE2E, TheTickLogsAnInvalidValueOnceAndAgainWhenItChanges) {
  // The agent's ticks run on the real clock: with the schedule off, they
  // log nothing but the problems.
  settings(false, false);
  // The interval of 8 is valid and adds no message; the count of 0 is the single problem.
  manage(R"({"snapshots.maxCount": 0, "schedule.intervalHours": 8})");
  const std::string logged =
      "fake/managed.json: snapshots.maxCount: a count limit below 1 deletes every local snapshot; the "
      "organization's value is ignored (allowed: 1 or more)";

  for (int tick = 0; tick < 2; ++tick) ASSERT_EQ(run().status, 0);
  EXPECT_EQ(messages(), std::vector<std::string>{logged});
  // The state file remembers the problems already logged, which is how the second tick, a separate
  // run, knows to stay silent.
  EXPECT_TRUE(parsed(read(store / "state.json")).contains("managedProblems"));

  // A dry run logs nothing; changed problems are logged, all of them, at the
  // next tick, and once.
  manage(R"({"snapshots.maxCount": -3, "snapshots.maxAgeHours": "12"})");
  // If the dry run stored the new problems as logged, the tick after it would say nothing and the
  // count of 3 below would fail.
  ASSERT_EQ(run({"--dry-run"}).status, 0);
  EXPECT_EQ(messages().size(), 1U);
  ASSERT_EQ(run().status, 0);
  ASSERT_EQ(run().status, 0);
  // One earlier message plus the two new problems. An assertion that ends the test, because the
  // lines below index up to 2.
  ASSERT_EQ(messages().size(), 3U);
  // The reason doesn't quote the count, so -3 gives the same text as 0 did. It is logged again
  // because the problems as a whole have changed.
  EXPECT_EQ(messages()[1], logged);
  EXPECT_EQ(messages()[2],
            "fake/managed.json: snapshots.maxAgeHours: \"12\" is a string, not a whole number; the organization's "
            "value is ignored");

  // Once sound, the memory goes, so the problem is logged again if it returns.
  manage(R"({"snapshots.maxCount": 4})");
  ASSERT_EQ(run().status, 0);
  EXPECT_FALSE(parsed(read(store / "state.json")).contains("managedProblems"));
  manage(R"({"snapshots.maxCount": 0})");
  ASSERT_EQ(run().status, 0);
  // The 3 messages so far and the returned problem, logged once more.
  EXPECT_EQ(messages().size(), 4U);
}

}  // namespace
}  // namespace quillon
