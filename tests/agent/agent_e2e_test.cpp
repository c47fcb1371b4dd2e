// The real quillon-agent executable, built against stand-ins: a fake tmutil
// that records every argument list it gets, fake Time Machine preferences and
// a fake power-supply folder, all in the test's own folder, with a temporary
// HOME, TZ and LANG.

#include <gtest/gtest.h>

#include <regex>

#include "region/renderings.h"
#include "support/agent_folder.h"
#include "util/iso8601.h"
#include "util/version.h"

namespace quillon {
namespace {

// GoogleTest builds a new fixture for each test, but several runs within one test share its
// folder, so what one run leaves behind is there for the next.
class AgentExecutable : public ::testing::Test, protected testing::AgentFolder {};

TEST_F(AgentExecutable, TicksCleansUpStartsABackupLogsAndSaves) {
  settings(true, true);
  // The saved instant has whole seconds only. A tick at 12.7 s may be saved as 12, which lies
  // before an unwidened start of 12.5, hence the second of slack on either side.
  const Instant before = Instant::now() - 1;
  const testing::AgentRun result = run();
  const Instant after = Instant::now() + 1;

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "Deleted 1 local snapshot\nStarted a backup\n");
  // The order counts: the status comes first because a running backup rules out the cleanup, the
  // list must precede the deletion that it decides, and the destinations are read before a backup
  // starts. The brackets show where one argument ends and the next begins.
  EXPECT_EQ(calls(), (std::vector<std::string>{"[status][-X]", "[listlocalsnapshotdates][/]",
                                               "[deletelocalsnapshots][2026-12-14-090000]", "[destinationinfo][-X]",
                                               "[startbackup][--auto]"}));

  std::smatch match;
  const std::string state = read(store / "state.json");
  // The back-references demand one and the same instant in all three fields, so the tick may read
  // its clock once only. The pattern has to match the whole file, so an extra field such as
  // "waiting" fails too.
  ASSERT_TRUE(std::regex_match(state, match,
                               std::regex("\\{\n  \"lastAttempt\" : \"([0-9T:Z-]+)\",\n  \"lastCheck\" : \"\\1\",\n"
                                          "  \"lastCleanup\" : \"\\1\"\n\\}")))
      << state;
  const auto saved = parseIso8601(match[1].str());
  ASSERT_TRUE(saved);
  EXPECT_GE(*saved, before);
  EXPECT_LE(*saved, after);

  const auto log = lines(store / "activity.jsonl");
  ASSERT_EQ(log.size(), 2u);
  // A random (version 4) UUID in capitals: the third group starts with 4 and the fourth with 8, 9,
  // A or B.
  const std::string uuid = "[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}";
  EXPECT_TRUE(
      std::regex_match(log[0], std::regex("\\{\"date\":\"[0-9T:Z-]+\",\"id\":\"" + uuid +
                                          "\",\"kind\":\"cleanup\",\"message\":\"Deleted 1 local snapshot\"\\}")))
      << log[0];
  EXPECT_TRUE(
      std::regex_match(log[1], std::regex("\\{\"date\":\"[0-9T:Z-]+\",\"id\":\"" + uuid +
                                          "\",\"kind\":\"backup\",\"message\":\"Started a scheduled backup\"\\}")))
      << log[1];
}

TEST_F(AgentExecutable, ADryRunRunsOnlyTheReadersAndLeavesEveryFileAsItWas) {
  settings(true, true);
  // Both files are ones that a real tick would change: it would save a new lastCheck here and add
  // entries to the log.
  folder.write("home/.local/share/Quillon/state.json", "{\n  \"lastCheck\" : \"2026-12-01T00:00:00Z\"\n}");
  folder.write("home/.local/share/Quillon/activity.jsonl", "not even json\n");
  const auto before = std::map<std::string, std::string>{{"settings.json", read(store / "settings.json")},
                                                         {"state.json", read(store / "state.json")},
                                                         {"activity.jsonl", read(store / "activity.jsonl")}};

  const testing::AgentRun result = run({"--dry-run"});
  EXPECT_EQ(result.out, "Would run: Deleted 1 local snapshot\nWould start a backup\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  // The three reading calls still happen, since the report rests on their answers; the deletion
  // and the start are missing.
  EXPECT_EQ(calls(),
            (std::vector<std::string>{"[status][-X]", "[listlocalsnapshotdates][/]", "[destinationinfo][-X]"}));
  for (const auto& [name, contents] : before) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read(store / name), contents);
  }
  // Just the three files from before: a lock or temporary file left in the store would raise the
  // count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(store), {}), 3);
}

TEST_F(AgentExecutable, RecognisesOnlyTheExactFlagAnywhereOnTheCommandLine) {
  const struct {
    std::vector<std::string> arguments;
    bool dryRun;
  } cases[] = {
      {{}, false},
      {{"--dry-run"}, true},
      {{"--dry-run", "--dry-run"}, true},
      {{"extra", "--dry-run", "more"}, true},
      {{"--DRY-RUN"}, false},
      {{"-dry-run"}, false},
      {{"--dry-run=yes"}, false},
      {{"--HELP"}, false},
      {{"-help"}, false},
      {{"--help=yes"}, false},
      {{"-V"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    // Without settings the schedule is off, so both kinds of run print the same line. Whether
    // state.json appears is then what tells a real tick from a dry run, and a file left by the
    // previous row would hide that.
    std::filesystem::remove_all(store);
    const testing::AgentRun result = run(c.arguments);
    EXPECT_EQ(result.out, "Schedule is off\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(std::filesystem::exists(store / "state.json"), !c.dryRun);
  }
}

// Against a schedule that is due and a policy that condemns a snapshot, a
// request for help or the version prints its text and touches nothing: no
// tool call, no file in the store but the settings.
TEST_F(AgentExecutable, HelpAndVersionAnswerAndDoNothingElse) {
  settings(true, true, 0);
  const std::string version = "quillon-agent " + std::string(projectVersion) + "\n";
  const struct {
    std::vector<std::string> arguments;
    // False expects the version. The first request on the command line wins: "-h --version" prints
    // the help, "--version --help" the version.
    bool help;
  } cases[] = {
      {{"--help"}, true},
      {{"-h"}, true},
      {{"--version"}, false},
      {{"--dry-run", "--help"}, true},
      {{"extra", "-h", "--version"}, true},
      {{"--version", "--help"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const testing::AgentRun result = run(c.arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    if (c.help) {
      EXPECT_TRUE(result.out.starts_with("Usage: quillon-agent [--dry-run]\n")) << result.out;
      EXPECT_NE(result.out.find("  -h, --help"), std::string::npos) << result.out;
      EXPECT_NE(result.out.find("  --version"), std::string::npos) << result.out;
    } else {
      EXPECT_EQ(result.out, version);
    }
    // The fake tmutil makes this file when it is first called, so the acting run has to come after
    // the loop.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "fake/calls"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(store), {}), 1);
  }
  // The same settings without the request act: the rows above were due.
  EXPECT_EQ(run().out, "Deleted 1 local snapshot\nStarted a backup\n");
}

TEST_F(AgentExecutable, ReportsFailuresInItsReportAndLogButStillExitsWithZero) {
  settings(true, true);
  // With the status unreadable a backup might be running, so the cleanup is skipped; the scheduled
  // start goes ahead all the same.
  folder.write("fake/status.exit", "1");
  folder.write("fake/startbackup.exit", "1");
  // The spaces and the line break around the message must be gone from both the report and the
  // log.
  folder.write("fake/startbackup.err", "  Backup destination not available.\n");
  const testing::AgentRun result = run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "Cleanup skipped: the backup status couldn't be read\n"
            "Backup failed to start: Backup destination not available.\n");
  const auto log = lines(store / "activity.jsonl");
  // The failed start is logged; the skipped cleanup appears in the report alone.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(R"("kind":"error","message":"Couldn't start a backup: Backup destination not available.")"),
            std::string::npos);
  // A failed start counts as an attempt too, so the next one waits for the interval instead of
  // following at the next tick.
  EXPECT_NE(read(store / "state.json").find("lastAttempt"), std::string::npos);
}

TEST_F(AgentExecutable, RendersTheNextBackupInTheUsersLocaleAndZoneAndWaitsOnBattery) {
  settings(true, false);
  // One hour into an interval of four, so the next backup is three hours away and not yet due.
  const Instant attempt = Instant::now() - 3600;
  folder.write("home/.local/share/Quillon/state.json", "{\"lastAttempt\":\"" + iso8601Text(attempt).value() + "\"}");
  // Going through the text drops the fraction of a second, as the agent's own reading of
  // state.json does: an attempt at 10:00:00.7 gives 14:00:00, not 14:00:00.7.
  const Instant next = parseIso8601(iso8601Text(attempt).value()).value() + 4 * 3600;

  EXPECT_EQ(run().out, "Next backup " + Renderings(Region{"en_US", "America/New_York"}).shortDateTime(next) + "\n");
  environment["LANG"] = "de_DE.UTF-8";
  environment["TZ"] = "Europe/Berlin";
  const std::string german = run().out;
  EXPECT_EQ(german, "Next backup " + Renderings(Region{"de_DE", "Europe/Berlin"}).shortDateTime(next) + "\n");
  // The expected text above comes from the same Renderings code that it checks, so this pins the
  // German form independently: two-digit day and month, four-digit year and a 24-hour time.
  EXPECT_TRUE(std::regex_match(german, std::regex("Next backup \\d\\d\\.\\d\\d\\.\\d{4}, \\d\\d:\\d\\d\n"))) << german;

  // With no attempt on record a backup is due at once. Otherwise the report would name the next
  // backup before the power supply mattered.
  folder.write("home/.local/share/Quillon/state.json", "{}");
  folder.write("fake/power_supply/ACAD/online", "0\n");
  folder.write("fake/power_supply/BAT0/type", "Battery\n");
  EXPECT_EQ(run().out, "Waiting for the Mac to be connected to power\n");
  EXPECT_EQ(read(store / "state.json").find("\"waiting\" : {\n    \"onBattery\" : {}\n  }") != std::string::npos, true)
      << read(store / "state.json");
}

// The remembered rendering is a cache: it goes to the XDG cache folder, never
// beside the person's files, and a forged text there is not printed.
TEST_F(AgentExecutable, RemembersTheNextBackupInTheCacheFolderOnly) {
  settings(true, false);
  const Instant attempt = Instant::now() - 3600;
  folder.write("home/.local/share/Quillon/state.json", "{\"lastAttempt\":\"" + iso8601Text(attempt).value() + "\"}");
  const Instant next = parseIso8601(iso8601Text(attempt).value()).value() + 4 * 3600;
  const std::string expected =
      "Next backup " + Renderings(Region{"en_US", "America/New_York"}).shortDateTime(next) + "\n";

  EXPECT_EQ(run().out, expected);
  const auto byDefault = folder.path() / "home/.cache/Quillon/renderings.json";
  EXPECT_TRUE(std::filesystem::exists(byDefault));
  // The record in the default folder stays, but this run must make its own in the folder that the
  // variable names.
  environment["XDG_CACHE_HOME"] = (folder.path() / "cache").string();
  EXPECT_EQ(run().out, expected);
  const auto record = folder.path() / "cache/Quillon/renderings.json";
  ASSERT_TRUE(std::filesystem::exists(record));
  EXPECT_FALSE(std::filesystem::exists(store / "renderings.json"));

  std::string forged = read(record);
  const auto text = forged.find("\"text\":\"");
  ASSERT_NE(text, std::string::npos);
  // The 8 is the length of "text":" with its quotes, so the forgery lands at the start of the
  // value. Its control characters are JSON escapes, which keep the record readable: the text
  // itself has to be refused, not the file for bad syntax.
  forged.insert(text + 8, "\\u001b]0;owned\\u0007\\nStarted a backup\\n");
  folder.write("cache/Quillon/renderings.json", forged);
  // The refused text is rendered afresh, so the output is the same as without a record.
  EXPECT_EQ(run().out, expected);
}

}  // namespace
}  // namespace quillon
