/*
 * Runs the Time Machine commands against a shell script in place of the real tool. Each test
 * builds a setup that points at the script, makes a call, and then checks the parsed result, the
 * error text or the arguments that the script wrote to a file. Preferences are the exception: they
 * are read from a file, and the script must not run at all. The fixture's temporary folder holds
 * the script and its files.
 */
#include "timemachine/time_machine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>

#include "support/plist_samples.h"
#include "support/temporary_folder.h"

namespace quillon {
namespace {

using namespace std::chrono_literals;

// A stand-in for the tool: it records its arguments one per line, then
// prints `output` and exits with `status`.
class TimeMachineTest : public ::testing::Test {
 protected:
  // The output and error text go into files that the script prints with cat, so binary samples and
  // quotes needn't survive shell quoting. The file names are fixed, so a second call in the same
  // test changes what an earlier setup runs. The preferences file is only named here; a test that
  // needs it writes it.
  TimeMachine::Setup fakeTool(std::string_view output = "", int status = 0, std::string_view errors = "") {
    const auto outputFile = folder.write("output", output);
    const auto errorFile = folder.write("errors", errors);
    const auto tool = folder.writeScript(
        "tmutil", "printf '%s\\n' \"$@\" > '" + arguments().string() + "'\ncat '" + outputFile.string() +
                      "'\ncat '" + errorFile.string() + "' >&2\nexit " + std::to_string(status));
    return {.toolPath = tool.string(), .preferencesPath = (folder.path() / "preferences.plist").string(),
            .timeLimit = {5s, 1s}};
  }

  // Created by the script when it runs, so its absence shows that the tool was never started.
  std::filesystem::path arguments() const { return folder.path() / "arguments"; }

  // Gives an empty string if the script hasn't run, as the file can't be opened then.
  std::string recordedArguments() const {
    std::ifstream file(arguments());
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
  }

  testing::TemporaryFolder folder;
};

TEST_F(TimeMachineTest, EachCommandHandsTheToolItsExactArguments) {
  // The expected text has one line per argument, so a missing, extra or reordered one shows.
  // Amounts to thin must arrive as plain decimal digits, negative ones and the largest 64-bit
  // value included.
  const struct {
    const char* name;
    std::function<bool(const TimeMachine::Setup&)> call;
    std::string arguments;
  } cases[] = {
      {"status", [](auto& s) { return TimeMachine::status(s).has_value(); }, "status\n-X\n"},
      {"destinations", [](auto& s) { return TimeMachine::destinations(s).has_value(); }, "destinationinfo\n-X\n"},
      {"snapshots", [](auto& s) { return TimeMachine::snapshots(Calendar::current(), s).has_value(); }, "listlocalsnapshotdates\n/\n"},
      {"delete by stamp, not by name",
       [](auto& s) { return TimeMachine::deleteSnapshot(*LocalSnapshot::fromStamp("2023-05-29-101502", Calendar::current()), s).has_value(); },
       "deletelocalsnapshots\n2023-05-29-101502\n"},
      {"start", [](auto& s) { return TimeMachine::startBackup(s).has_value(); }, "startbackup\n--auto\n"},
      {"stop", [](auto& s) { return TimeMachine::stopBackup(s).has_value(); }, "stopbackup\n"},
      {"thin", [](auto& s) { return TimeMachine::thin(123, s).has_value(); }, "thinlocalsnapshots\n/\n123\n4\n"},
      {"thin a negative amount", [](auto& s) { return TimeMachine::thin(-5, s).has_value(); },
       "thinlocalsnapshots\n/\n-5\n4\n"},
      {"thin the largest amount",
       [](auto& s) { return TimeMachine::thin(std::numeric_limits<std::int64_t>::max(), s).has_value(); },
       "thinlocalsnapshots\n/\n9223372036854775807\n4\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty dictionary lets the property-list queries succeed, and the date listing finds no
    // stamp in it, so one output serves all rows. The script truncates its arguments file on each
    // run, so no row sees the arguments of the one before.
    const auto setup = fakeTool(testing::plistDictionary(""));
    EXPECT_TRUE(c.call(setup));
    EXPECT_EQ(recordedArguments(), c.arguments);
  }
}

TEST_F(TimeMachineTest, QueriesReadTheToolsOutput) {
  const auto status = TimeMachine::status(fakeTool(testing::recordedSample("status_running.xml")));
  ASSERT_TRUE(status.has_value()) << status.error().description;
  EXPECT_EQ(*status, (BackupStatus{true, "Copying", 0.0023993862549795, 5412}));

  const auto destinations = TimeMachine::destinations(fakeTool(testing::recordedSample("destinations.bplist")));
  ASSERT_TRUE(destinations.has_value()) << destinations.error().description;
  // Fatal, because front() on an empty list would be undefined.
  ASSERT_EQ(destinations->size(), 3u);
  EXPECT_EQ(destinations->front().mountPoint, "/Volumes/Backup");
}

TEST_F(TimeMachineTest, SnapshotsReadTheDatesListingNewestFirst) {
  // Out of order on purpose: the 14th, 16th and 15th must come out as 16th, 15th, 14th. The
  // heading, the line with an invalid byte and the full snapshot name are skipped without failing
  // the call.
  const auto listing = "Snapshot dates for disk /:\n2026-12-14-090012\n2026-12-16-083005\n\xFF\n"
                       "com.apple.TimeMachine.2026-12-15-090140.local\n2026-12-15-090140\n";
  const auto snapshots = TimeMachine::snapshots(Calendar::current(), fakeTool(listing));
  ASSERT_TRUE(snapshots.has_value()) << snapshots.error().description;
  std::vector<std::string> stamps;
  for (const auto& snapshot : *snapshots) stamps.push_back(snapshot.stamp());
  EXPECT_EQ(stamps, (std::vector<std::string>{"2026-12-16-083005", "2026-12-15-090140", "2026-12-14-090012"}));

  const auto failed = TimeMachine::snapshots(Calendar::current(), fakeTool("", 1, "Full Disk Access is required.\n"));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().description, "Full Disk Access is required.");
}

TEST_F(TimeMachineTest, ToolFailuresAndReaderFailuresArePassedOn) {
  const auto refused = TimeMachine::startBackup(fakeTool("", 1, "Backup session failed to start.\n"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().description, "Backup session failed to start.");

  // With nothing printed, the message falls back to the tool's file name and its exit status.
  const auto silent = TimeMachine::stopBackup(fakeTool("", 3));
  ASSERT_FALSE(silent.has_value());
  EXPECT_EQ(silent.error().description, "tmutil exited with 3");

  // The script exits with 0 here, so this error comes from reading the output, not from the run.
  const auto array = TimeMachine::status(fakeTool(testing::plistDocument("<array/>")));
  ASSERT_FALSE(array.has_value());
  EXPECT_EQ(array.error().description, "Unexpected output from tmutil");

  // Built by hand, since fakeTool would create the script that has to be missing.
  const auto missingTool = TimeMachine::Setup{.toolPath = (folder.path() / "none").string(),
                                              .preferencesPath = "", .timeLimit = {5s, 1s}};
  const auto launch = TimeMachine::destinations(missingTool);
  ASSERT_FALSE(launch.has_value());
  EXPECT_EQ(launch.error().description, "Couldn't launch " + missingTool.toolPath + ": No such file or directory");
}

TEST_F(TimeMachineTest, PreferencesComeFromTheFileNotTheTool) {
  auto setup = fakeTool();
  // Lands at the path that the setup already holds.
  folder.write("preferences.plist", testing::recordedSample("preferences.bplist"));
  const auto preferences = TimeMachine::preferences(setup);
  ASSERT_TRUE(preferences.has_value()) << preferences.error().description;
  EXPECT_TRUE(preferences->autoBackup);
  EXPECT_FALSE(std::filesystem::exists(arguments()));

  setup.preferencesPath = (folder.path() / "missing.plist").string();
  const auto missing = TimeMachine::preferences(setup);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().description, "Couldn't read " + setup.preferencesPath + ": No such file or directory");
}

}  // namespace
}  // namespace quillon
