#include "util/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "support/temporary_folder.h"

namespace quillon {
namespace {

using namespace std::chrono_literals;

std::chrono::microseconds processorTime() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto time = [](const timeval& t) { return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec); };
  return time(usage.ru_utime) + time(usage.ru_stime);
}

// SIGCHLD ignored, as a host program of the library may have it.
class IgnoredSigchld : public ::testing::Test {
 protected:
  void SetUp() override {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGCHLD, &ignore, &saved_);
  }
  void TearDown() override { ::sigaction(SIGCHLD, &saved_, nullptr); }

  testing::TemporaryFolder folder;

 private:
  struct sigaction saved_ {};
};

// The kernel reaps the child by itself, so its status cannot be known. The
// runner used to spin on the exit notice until the limit and then signal the
// dead child's process id; now the call ends as soon as the child has, and
// fails, since an unknown status must not pass for success.
TEST_F(IgnoredSigchld, TheCallEndsWithTheChildAndFailsForWantOfItsStatus) {
  const struct {
    const char* name;
    const char* body;
  } cases[] = {
      {"an exit with 0", "echo fine; exit 0"},
      {"an exit with 1", "echo broken >&2; exit 1"},
      {"standard output closed early", "exec >&-; sleep 0.2; exit 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder.writeScript("tool", c.body).string();
    const auto before = processorTime();
    const auto outcome = runChild(path, {}, {10s, 1s}, 1 << 20);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().description, "Couldn't learn how " + path + " ended: SIGCHLD is ignored, so its status is lost");
    // Spinning until the limit would take seconds of processor time.
    EXPECT_LT(processorTime() - before, 1s);
  }
}

// Whether the process `pid` is still there and not merely a zombie left for
// a reaper that never comes (as in some containers).
bool isAlive(pid_t pid) {
  if (::kill(pid, 0) != 0) return false;
#ifdef __linux__
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  for (int i = 0; i < 3 && stat >> field; ++i) {
  }
  return field != "Z";
#else
  return true;
#endif
}

// A tool that left a background process behind used to hold each call for
// the whole time limit when that process kept its output open, and the
// process outlived the call either way. The tool runs in a process group of
// its own, which is ended a short grace after the tool: the call returns
// with the tool's own outcome long before the limit, and nothing is left.
TEST(ChildProcess, WhatTheChildLeavesBehindIsEndedSoonAfterIt) {
  const testing::TemporaryFolder folder;
  const auto leftover = folder.path() / "leftover";
  const struct {
    const char* name;
    std::string body;
    int status;
  } cases[] = {
      {"holding the output", "sleep 600 & echo $! > " + leftover.string() + "; echo done", 0},
      {"holding the output, deaf to SIGTERM",
       "(trap '' TERM; while :; do sleep 1; done) & echo $! > " + leftover.string() + "; echo done; exit 3", 3},
      {"detached from the output", "sleep 600 >/dev/null 2>&1 & echo $! > " + leftover.string() + "; echo done", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder.writeScript("tool", c.body).string();
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = runChild(path, {}, {60s, 5s}, 1 << 20);
    // Far below the limit, whatever the machine's load: the grace is 1 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().description;
    EXPECT_EQ(outcome->standardOutput, "done\n");
    EXPECT_EQ(outcome->status, c.status);
    pid_t pid = 0;
    std::ifstream(leftover) >> pid;
    ASSERT_GT(pid, 0);
    // SIGKILL has been sent once the call returns; its delivery is the
    // kernel's, so the look allows it a moment.
    for (int i = 0; i < 200 && isAlive(pid); ++i) ::usleep(10000);
    EXPECT_FALSE(isAlive(pid)) << pid;
  }
}

}  // namespace
}  // namespace quillon
