/*
 * Checks that syncToStorage succeeds on an open, written file and, on a closed descriptor, fails
 * with the cause in errno.
 */
#include "util/file_descriptor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "support/temporary_folder.h"

namespace quillon {
namespace {

TEST(SyncToStorage, SyncsAWrittenFileAndSaysWhyItCannotSyncAClosedOne) {
  const testing::TemporaryFolder folder;
  const auto path = folder.path() / "file";
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(fd.isOpen());
  ASSERT_TRUE(writeAll(fd.get(), "content", path.string()).has_value());
  EXPECT_TRUE(syncToStorage(fd.get()));

  // Kept because close() comes first; nothing opens a file in between, so the number still names
  // no descriptor.
  const int closed = fd.get();
  ASSERT_TRUE(fd.close().has_value());
  errno = 0;
  EXPECT_FALSE(syncToStorage(closed));
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
}  // namespace quillon
