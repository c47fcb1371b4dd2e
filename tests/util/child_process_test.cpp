#include "util/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>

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

}  // namespace
}  // namespace quillon
