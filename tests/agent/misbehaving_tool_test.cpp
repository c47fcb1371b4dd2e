// The real agent against a tmutil that misbehaves in every way a program can:
// it hangs, ignores SIGTERM, floods its output, dies of a signal, is missing
// or cannot be run, or prints property lists of the wrong shape. Each tick
// must still end within the build's time limit (2 s, then 1 s after SIGTERM,
// in the end-to-end build) plus a little, report by the rules, exit with 0
// and write nothing on standard error; and the tick after it, with the tool
// behaving again, must work as usual.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>

#include "support/agent_folder.h"

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kTerminateAfter{QUILLON_E2E_TOOL_TERMINATE_MS};
constexpr milliseconds kKillAfter{QUILLON_E2E_TOOL_KILL_MS};
// Room for starting the agent and the fake tool on a busy machine.
constexpr milliseconds kSlack{3000};

// A binary property list whose top level is an empty array: "bplist00", the
// one object (0xA0), its offset table, and the 32-byte trailer (offset and
// reference sizes 1, one object, top object 0, offset table at byte 9).
std::string binaryEmptyArray() {
  std::string bytes = "bplist00";
  bytes += '\xA0';
  bytes += '\x08';
  std::string trailer(32, '\0');
  trailer[6] = 1;
  trailer[7] = 1;
  trailer[15] = 1;
  trailer[31] = 9;
  return bytes + trailer;
}

const char* const kArrayPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><dict><key>Running</key><integer>0</integer></dict></array></plist>
)";

const char* const kNextTickReport = "No snapshots to clean up\nStarted a backup\n";

class MisbehavingTool : public ::testing::Test, protected testing::AgentFolder {
 protected:
  void SetUp() override {
    // Two snapshots: the cleanup keeps both, so a good tick reports the
    // same two lines every time.
    folder.write("fake/listlocalsnapshotdates.out", "Snapshot dates for disk /:\n2026-12-15-090000\n2026-12-16-090000\n");
    settings(true, true, 0);
  }

  // How the tool misbehaves for one sub-command, and the report it gives.
  struct Misbehaviour {
    const char* command;
    const char* behaviour;  // shell commands, run before the normal output
    const char* report;
  };

  // Runs one tick with the tool misbehaving, checks its report, then one with
  // the tool behaving again; returns how long the first tick took.
  milliseconds expectTick(const Misbehaviour& m) {
    folder.write(std::string("fake/") + m.command + ".sh", m.behaviour);
    const auto start = Clock::now();
    const testing::AgentRun result = run();
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    EXPECT_EQ(result.out, m.report);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    expectNextTickWorks();
    return took;
  }

  // The tool behaves again: the tick after a misbehaving one works.
  void expectNextTickWorks() {
    folder.writeScript("fake/tmutil", testing::kFakeTool);
    for (const char* command : {"status", "destinationinfo", "startbackup"}) {
      for (const char* suffix : {".sh", ".exit", ".err"}) {
        std::filesystem::remove(folder.path() / "fake" / (std::string(command) + suffix));
      }
    }
    folder.write("fake/status.out", testing::kStatusIdle);
    folder.write("fake/destinationinfo.out", testing::kDestinations);
    std::filesystem::remove(folder.path() / "fake/startbackup.out");
    const testing::AgentRun next = run();
    EXPECT_EQ(next.out, kNextTickReport);
    EXPECT_EQ(next.err, "");
    EXPECT_EQ(next.status, 0);
  }
};

// One command runs into the limit: a tool that sleeps is ended by SIGTERM
// (15); one that ignores SIGTERM is killed (9) once the grace period ends.
TEST_F(MisbehavingTool, AHangingCommandIsEndedAtTheLimitAndTheTickGoesOn) {
  const struct {
    Misbehaviour tool;
    milliseconds atLeast;
  } cases[] = {
      {{"status", "exec sleep 60", "Cleanup skipped: the backup status couldn't be read\nStarted a backup\n"},
       kTerminateAfter},
      {{"status", "trap '' TERM; exec sleep 60",
        "Cleanup skipped: the backup status couldn't be read\nStarted a backup\n"},
       kTerminateAfter + kKillAfter},
      {{"destinationinfo", "exec sleep 60", "No snapshots to clean up\nWaiting for the backup disk to be connected\n"},
       kTerminateAfter},
      {{"startbackup", "exec sleep 60", "No snapshots to clean up\nBackup failed to start: tmutil exited with 15\n"},
       kTerminateAfter},
      {{"startbackup", "trap '' TERM; exec sleep 60",
        "No snapshots to clean up\nBackup failed to start: tmutil exited with 9\n"},
       kTerminateAfter + kKillAfter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool.command) + ": " + c.tool.behaviour);
    const milliseconds took = expectTick(c.tool);
    EXPECT_GE(took, c.atLeast);
    EXPECT_LT(took, kTerminateAfter + kKillAfter + kSlack);
  }
  // The failed starts are in the log with the same text as in the report.
  const auto log = lines(store / "activity.jsonl");
  std::size_t failures = 0;
  for (const auto& line : log) {
    if (line.find("\"message\":\"Couldn't start a backup: tmutil exited with ") != std::string::npos) ++failures;
  }
  EXPECT_EQ(failures, 2u);
}

// Tens of megabytes on both streams at once: the two pipes are drained side
// by side, so neither fills up and blocks the tool. A blocked tool would be
// ended by the limit, and the start would then fail instead of succeeding.
TEST_F(MisbehavingTool, AFloodOfOutputIsReadToTheEndWithoutBlocking) {
  const Misbehaviour cases[] = {
      {"status", "head -c 20000000 /dev/zero & head -c 20000000 /dev/urandom >&2; wait",
       "Cleanup skipped: the backup status couldn't be read\nStarted a backup\n"},
      {"destinationinfo", "yes '<dict>' | head -c 20000000",
       "No snapshots to clean up\nWaiting for the backup disk to be connected\n"},
      {"startbackup", "yes started | head -c 20000000 & yes warning | head -c 20000000 >&2; wait",
       "No snapshots to clean up\nStarted a backup\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + ": " + c.behaviour);
    EXPECT_LT(expectTick(c), kTerminateAfter + kKillAfter + kSlack);
  }
}

TEST_F(MisbehavingTool, AToolThatDiesOfASignalFailsWithTheSignalsNumber) {
  const Misbehaviour cases[] = {
      {"status", "kill -s SEGV $$", "Cleanup skipped: the backup status couldn't be read\nStarted a backup\n"},
      {"destinationinfo", "kill -s ABRT $$", "No snapshots to clean up\nWaiting for the backup disk to be connected\n"},
      {"startbackup", "kill -s SEGV $$", "No snapshots to clean up\nBackup failed to start: tmutil exited with 11\n"},
      {"startbackup", "echo 'Half a message' >&2; kill -s KILL $$",
       "No snapshots to clean up\nBackup failed to start: Half a message\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + ": " + c.behaviour);
    expectTick(c);
  }
}

// Without a tool nothing can be read or started: the status is absent and no
// destination is known, so a due backup waits for its disk.
TEST_F(MisbehavingTool, AMissingOrUnrunnableToolLeavesTheTickWaitingForTheDisk) {
  const auto tool = folder.path() / "fake/tmutil";
  const struct {
    const char* what;
    std::function<void()> spoil;
  } cases[] = {
      {"missing", [&] { std::filesystem::remove(tool); }},
      {"not executable", [&] { ::chmod(tool.c_str(), 0644); }},
      {"a folder", [&] {
         std::filesystem::remove(tool);
         std::filesystem::create_directory(tool);
       }},
      {"not a program", [&] {
         folder.write("fake/tmutil", "\x7f" "ELF garbage");
         ::chmod(tool.c_str(), 0755);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.spoil();
    const testing::AgentRun result = run();
    EXPECT_EQ(result.out, "Cleanup skipped: the backup status couldn't be read\n"
                          "Waiting for the backup disk to be connected\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(read(store / "state.json").find("\"destinationMissing\" : {}"), std::string::npos);
    std::filesystem::remove_all(tool);
    expectNextTickWorks();
  }
}

// Output of the wrong shape reads as a failed query, never as a guess: a
// status that cannot be read skips the cleanup, and destinations that cannot
// be read leave the backup waiting for its disk.
TEST_F(MisbehavingTool, PropertyListsOfTheWrongShapeCountAsFailedQueries) {
  const std::string shapes[] = {
      kArrayPlist,
      binaryEmptyArray(),
      "bplist00\xff\xfe garbage",
      std::string("\0\x01\x02\xff<plist>", 11),
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Running</key>",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><string>idle</string></plist>",
      "",
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(::testing::PrintToString(shape));
    folder.write("fake/status.out", shape);
    folder.write("fake/destinationinfo.out", shape);
    const testing::AgentRun result = run();
    EXPECT_EQ(result.out, "Cleanup skipped: the backup status couldn't be read\n"
                          "Waiting for the backup disk to be connected\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    expectNextTickWorks();
  }
}

}  // namespace
}  // namespace quillon
