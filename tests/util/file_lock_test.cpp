#include "util/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/temporary_folder.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr milliseconds kNoWait{0};
// A bound on a wait that must end long before it: a test that reached it
// would fail on the lock's absence, not hang.
constexpr milliseconds kLongWait{60000};

// Whether a lock on `path` could be had at once.
bool isFree(const fs::path& path) {
  const auto lock = FileLock::acquire(path, kNoWait);
  EXPECT_TRUE(lock) << lock.error().description;
  return lock && lock->has_value();
}

// A child process that takes the lock, says so through a pipe, and holds it
// until it reads a byte from another pipe (or is killed).
struct Holder {
  pid_t pid = -1;
  int release = -1;

  explicit Holder(const fs::path& path) {
    int taken[2];
    int go[2];
    if (::pipe(taken) != 0 || ::pipe(go) != 0) ADD_FAILURE() << "pipe failed";
    pid = ::fork();
    if (pid == 0) {
      ::close(taken[0]);
      ::close(go[1]);
      const auto lock = FileLock::acquire(path, kNoWait);
      const char held = lock && *lock ? 'y' : 'n';
      if (::write(taken[1], &held, 1) != 1) ::_exit(2);
      char byte;
      (void)::read(go[0], &byte, 1);
      ::_exit(0);
    }
    ::close(taken[1]);
    ::close(go[0]);
    char held = 'n';
    EXPECT_EQ(::read(taken[0], &held, 1), 1);
    EXPECT_EQ(held, 'y');
    ::close(taken[0]);
    release = go[1];
  }
  void letGo() {
    ::close(release);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  void kill() {
    ::kill(pid, SIGKILL);
    letGo();
  }
};

TEST(FileLock, ASecondHolderInTheSameProcessIsRefused) {
  const testing::TemporaryFolder folder;
  const fs::path path = folder.path() / "tick.lock";
  {
    auto first = FileLock::acquire(path, kNoWait);
    ASSERT_TRUE(first && *first);
    // A second open of the file in the same process is refused as another
    // process would be.
    EXPECT_FALSE(isFree(path));
    // Moving the lock keeps it held.
    const FileLock moved = std::move(**first);
    first->reset();
    EXPECT_FALSE(isFree(path));
  }
  EXPECT_TRUE(isFree(path));
}

// The kernel drops the lock of a holder that ends, however it ends.
TEST(FileLock, AnotherProcessHoldsItUntilItLetsGoOrDies) {
  const testing::TemporaryFolder folder;
  const fs::path path = folder.path() / "tick.lock";
  const struct {
    const char* how;
    void (Holder::*end)();
  } cases[] = {{"lets go", &Holder::letGo}, {"is killed", &Holder::kill}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Holder holder(path);
    EXPECT_FALSE(isFree(path));
    (holder.*c.end)();
    EXPECT_TRUE(isFree(path));
  }
}

TEST(FileLock, AWaitEndsWhenTheHolderLetsGoOrWhenPatienceRunsOut) {
  const testing::TemporaryFolder folder;
  const fs::path path = folder.path() / "tick.lock";
  Holder holder(path);
  const auto refused = FileLock::acquire(path, milliseconds(30));
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->has_value());

  // The holder lets go while the wait goes on.
  const pid_t pid = holder.pid;
  ::close(holder.release);
  const auto taken = FileLock::acquire(path, kLongWait);
  ASSERT_TRUE(taken);
  EXPECT_TRUE(taken->has_value());
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// A program that the holder starts does not inherit the lock: once the
// holder lets go, the lock is free although the program still runs.
TEST(FileLock, AProgramStartedByTheHolderDoesNotHoldTheLock) {
  const testing::TemporaryFolder folder;
  const fs::path path = folder.path() / "tick.lock";
  auto lock = FileLock::acquire(path, kNoWait);
  ASSERT_TRUE(lock && *lock);
  // The end of a close-on-exec pipe tells when the program has replaced
  // the child, which until then still holds the holder's descriptors.
  int started[2];
  ASSERT_EQ(::pipe(started), 0);
  ASSERT_EQ(::fcntl(started[1], F_SETFD, FD_CLOEXEC), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(child, 0);
  ::close(started[1]);
  char byte;
  EXPECT_EQ(::read(started[0], &byte, 1), 0);
  ::close(started[0]);
  lock->reset();
  EXPECT_TRUE(isFree(path));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(FileLock, CreatesAPrivateFileThatStaysAfterwards) {
  const testing::TemporaryFolder folder;
  const fs::path path = folder.path() / "tick.lock";
  const mode_t previous = ::umask(0);
  { ASSERT_TRUE(isFree(path)); }
  ::umask(previous);
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(static_cast<mode_t>(status.st_mode & 07777), mode_t{0600});
  EXPECT_EQ(status.st_size, 0);
}

// Something other than a regular file in the lock file's place is an error,
// at once: a FIFO must not hold the opener, and a link is not followed.
TEST(FileLock, SomethingElseInThePlaceOfTheFileIsAnError) {
  const testing::TemporaryFolder folder;
  const fs::path elsewhere = folder.write("elsewhere", "");
  const struct {
    const char* what;
    const char* file;
    void (*make)(const fs::path& path, const fs::path& elsewhere);
    const char* error;
  } cases[] = {
      {"a FIFO", "fifo.lock", [](const fs::path& path, const fs::path&) { ::mkfifo(path.c_str(), 0600); },
       "not a regular file"},
      {"a folder", "folder.lock", [](const fs::path& path, const fs::path&) { fs::create_directory(path); },
       "Is a directory"},
      {"a link", "link.lock", [](const fs::path& path, const fs::path& target) { fs::create_symlink(target, path); },
       "Too many levels of symbolic links"},
      {"a missing folder", "missing/tick.lock", [](const fs::path&, const fs::path&) {}, "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = folder.path() / c.file;
    c.make(path, elsewhere);
    const auto lock = FileLock::acquire(path, kNoWait);
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error().description, "Couldn't lock " + path.string() + ": " + c.error);
  }
}

}  // namespace
}  // namespace quillon
