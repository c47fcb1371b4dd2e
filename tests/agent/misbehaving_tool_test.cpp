// The real agent against a tmutil that misbehaves in every way a program can:
// it hangs, ignores SIGTERM, floods its output, dies of a signal, is missing
// or cannot be run, or prints property lists of the wrong shape. Each tick
// must still end within the build's time limit (2 s, then 1 s after SIGTERM,
// in the end-to-end build) plus a little, report by the rules, exit with 0
// and write nothing on standard error; and the tick after it, with the tool
// behaving again, must work as usual.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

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
      {{"startbackup", "exec sleep 60",
        "No snapshots to clean up\nBackup failed to start: tmutil was ended after 2 s\n"},
       kTerminateAfter},
      {{"startbackup", "trap '' TERM; exec sleep 60",
        "No snapshots to clean up\nBackup failed to start: tmutil was ended after 2 s\n"},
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
    if (line.find("\"message\":\"Couldn't start a backup: tmutil was ended after 2 s\"") != std::string::npos)
      ++failures;
  }
  EXPECT_EQ(failures, 2u);
}

// Whether the process `pid` has gone (or is a zombie that nobody reaped yet,
// which runs nothing).
bool hasEnded(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const auto close = text.rfind(')');
  return close == std::string::npos || text.substr(close + 2, 1) == "Z";
}

// The launch service ends the agent with SIGTERM at unload or logout, a
// terminal with SIGINT or SIGHUP. The tool, in a process group of its own,
// used to be left running with its children. Now the agent ends the tool's
// whole group (SIGKILL after a second for what ignores SIGTERM) and then
// ends by the signal it got.
TEST_F(MisbehavingTool, ASignalToTheAgentEndsTheToolAndWhatItStarted) {
  const struct {
    int signal;
    const char* behaviour;
  } cases[] = {
      {SIGTERM, "sleep 300 & echo $! > \"$here/child.pid\"; echo $$ > \"$here/tool.pid\"; wait"},
      {SIGTERM,
       "trap '' TERM; sleep 300 & echo $! > \"$here/child.pid\"; echo $$ > \"$here/tool.pid\"; "
       "while :; do wait; done"},
      {SIGINT, "sleep 300 & echo $! > \"$here/child.pid\"; echo $$ > \"$here/tool.pid\"; wait"},
      {SIGHUP, "sleep 300 & echo $! > \"$here/child.pid\"; echo $$ > \"$here/tool.pid\"; wait"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + ": " + c.behaviour);
    const auto pidFile = [this](const char* name) -> pid_t {
      std::ifstream in(folder.path() / "fake" / name);
      pid_t pid = 0;
      in >> pid;
      return pid;
    };
    std::filesystem::remove(folder.path() / "fake/tool.pid");
    std::filesystem::remove(folder.path() / "fake/child.pid");
    folder.write("fake/status.sh", c.behaviour);
    const pid_t agent =
        testing::startProgram(QUILLON_E2E_AGENT, {}, folder.path(), environment, "/dev/null", "/dev/null");
    ASSERT_GT(agent, 0);
    // Well within the tool's limit, at which the agent would end it itself.
    const auto deadline = Clock::now() + kTerminateAfter / 2;
    while ((pidFile("tool.pid") == 0 || pidFile("child.pid") == 0) && Clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(5));
    }
    const pid_t tool = pidFile("tool.pid");
    const pid_t child = pidFile("child.pid");
    ASSERT_GT(tool, 0);
    ASSERT_GT(child, 0);

    ASSERT_EQ(::kill(agent, c.signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(agent, &status, 0), agent);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    // Gone with the agent, not at the tool's limit: a tool left behind sleeps on.
    const auto ended = Clock::now() + kSlack;
    while ((!hasEnded(tool) || !hasEnded(child)) && Clock::now() < ended) {
      std::this_thread::sleep_for(milliseconds(10));
    }
    EXPECT_TRUE(hasEnded(tool));
    EXPECT_TRUE(hasEnded(child));
    ::kill(tool, SIGKILL);
    ::kill(child, SIGKILL);
    std::filesystem::remove(folder.path() / "fake/status.sh");
  }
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

TEST_F(MisbehavingTool, AToolThatDiesOfASignalFailsNamingTheSignal) {
  const Misbehaviour cases[] = {
      {"status", "kill -s SEGV $$", "Cleanup skipped: the backup status couldn't be read\nStarted a backup\n"},
      {"destinationinfo", "kill -s ABRT $$", "No snapshots to clean up\nWaiting for the backup disk to be connected\n"},
      {"startbackup", "kill -s SEGV $$",
       "No snapshots to clean up\nBackup failed to start: tmutil was killed by signal 11 (Segmentation fault)\n"},
      {"startbackup", "echo 'Half a message' >&2; kill -s KILL $$",
       "No snapshots to clean up\nBackup failed to start: tmutil was killed by signal 9 (Killed): Half a message\n"},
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
