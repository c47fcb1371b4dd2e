// The real agent started the way a careless or hostile host starts it: with
// SIGCHLD ignored, with no one left to read its report, with a tool that
// floods its output while memory is tight. Each tick must still do its usual
// work, save its state and exit with 0, writing nothing on standard error.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>

#include "support/agent_folder.h"

namespace quillon {
namespace {

using std::chrono::milliseconds;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

const char* const kUsualReport = "No snapshots to clean up\nStarted a backup\n";

class HostileHost : public ::testing::Test, protected testing::AgentFolder {
 protected:
  void SetUp() override {
    // Two snapshots, which the policy keeps; every tick is due.
    folder.write("fake/listlocalsnapshotdates.out", "Snapshot dates for disk /:\n2026-12-15-090000\n2026-12-16-090000\n");
    settings(true, true, 0);
  }

  void expectUsualTick(const testing::AgentRun& result) {
    EXPECT_EQ(result.out, kUsualReport);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(calls().back(), "[startbackup][--auto]");
  }
};

// With SIGCHLD ignored the kernel reaps each tool call's child at once, so
// its status is lost: every call used to fail after the whole time limit,
// spinning on the exit notice all along. The tick is now the usual one, and
// the agent spends no more processor time than a normal tick does.
TEST_F(HostileHost, AnInheritedIgnoredSigchldLeavesTheTickAsUsual) {
  const testing::AgentRun normal = run();
  expectUsualTick(normal);
  const testing::AgentRun ignored = run({}, [] { ::signal(SIGCHLD, SIG_IGN); });
  expectUsualTick(ignored);
  // A spinning call burns the whole limit (2 s, then 1 s) on the processor;
  // a normal tick takes a small fraction of one second.
  EXPECT_LT(ignored.processorTime, milliseconds(QUILLON_E2E_TOOL_TERMINATE_MS)) << ignored.processorTime.count();
}

// Whoever reads the report has gone before it is written: writing it used to
// end the agent with SIGPIPE. The tick's work is done and saved by then.
TEST_F(HostileHost, AReportNoOneReadsStillEndsWithStatusZeroAndTheStateSaved) {
  const testing::AgentRun result = run({}, [] {
    int ends[2];
    if (::pipe(ends) != 0) ::_exit(125);
    ::close(ends[0]);
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[1]);
    ::signal(SIGPIPE, SIG_DFL);
  });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(calls().back(), "[startbackup][--auto]");
  const std::string state = read(store / "state.json");
  EXPECT_NE(state.find("\"lastAttempt\""), std::string::npos) << state;
  EXPECT_NE(state.find("\"lastCheck\""), std::string::npos) << state;
}

// A tool that writes without end used to grow the agent's memory until an
// allocation failed and the agent aborted with text on standard error. Now a
// stream that passes the build's output limit fails the call, as a hang
// does, and the tick goes on by the usual rules. The address space is
// limited so that a reading without bound fails quickly (not under the
// address sanitizer, whose shadow memory needs terabytes of it).
TEST_F(HostileHost, AnEndlessFloodFailsTheCallAndTheTickGoesOn) {
  const struct {
    const char* command;
    const char* behaviour;
    const char* report;
  } cases[] = {
      {"status", "exec cat /dev/zero", "Cleanup skipped: the backup status couldn't be read\nStarted a backup\n"},
      {"status", "trap '' TERM; cat /dev/zero >&2",
       "Cleanup skipped: the backup status couldn't be read\nStarted a backup\n"},
      {"destinationinfo", "yes '<dict>'", "No snapshots to clean up\nWaiting for the backup disk to be connected\n"},
      {"startbackup", "exec yes started",
       "No snapshots to clean up\nBackup failed to start: Couldn't read the output of fake/tmutil: more than 24 MiB "
       "on standard output\n"},
  };
  static_assert(QUILLON_E2E_TOOL_OUTPUT_BYTES == 24 * 1024 * 1024, "the reports above name the limit");
  const auto limitMemory = [] {
    if (kAddressSanitizer) return;
    const rlimit space{512ull << 20, 512ull << 20};
    ::setrlimit(RLIMIT_AS, &space);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + ": " + c.behaviour);
    folder.write(std::string("fake/") + c.command + ".sh", c.behaviour);
    const testing::AgentRun result = run({}, limitMemory);
    EXPECT_EQ(result.out, c.report);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    std::filesystem::remove(folder.path() / "fake" / (std::string(c.command) + ".sh"));
    expectUsualTick(run({}, limitMemory));
  }
}

}  // namespace
}  // namespace quillon
