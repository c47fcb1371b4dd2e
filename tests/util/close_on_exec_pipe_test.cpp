/*
 * Opens one pipe, looks for the close-on-exec flag on both ends, then sends seven bytes through it
 * to show that index 1 writes what index 0 reads.
 */
#include "util/close_on_exec_pipe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace quillon {
namespace {

TEST(OpenCloseOnExecPipe, GivesTwoConnectedEndsThatAProgramStartedLaterDoesNotInherit) {
  int ends[2] = {-1, -1};
  ASSERT_TRUE(openCloseOnExecPipe(ends));
  for (const int end : ends) {
    SCOPED_TRACE(end);
    const int flags = ::fcntl(end, F_GETFD);
    ASSERT_NE(flags, -1);
    EXPECT_NE(flags & FD_CLOEXEC, 0);
  }
  const std::string sent = "through";
  ASSERT_EQ(::write(ends[1], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  ::close(ends[1]);
  std::string received(16, '\0');
  // The bytes are already in the pipe and fewer than 16, so one read takes them without waiting.
  const ssize_t count = ::read(ends[0], received.data(), received.size());
  ::close(ends[0]);
  ASSERT_GE(count, 0);
  received.resize(static_cast<std::size_t>(count));
  EXPECT_EQ(received, sent);
}

}  // namespace
}  // namespace quillon
