#include "util/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>

namespace quillon {

Expected<std::optional<FileLock>> FileLock::acquire(const std::filesystem::path& path,
                                                    std::chrono::milliseconds patience) {
  const auto failed = [&path](int error) {
    return failure("Couldn't lock " + path.string() + ": " + systemErrorText(error));
  };
  // Not blocking: a FIFO in the lock file's place must not hold the opener.
  // Read access is enough for flock, so a lock file that is not writable
  // (one that root made, readable by all) still serves.
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  FileDescriptor fd(::open(path.c_str(), kFlags));
  if (!fd.isOpen() && errno == ENOENT) {
    fd = FileDescriptor(::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0600));
    // A file this process made is given to the folder's owner, so that root
    // running for a user (sudo keeping HOME) leaves one the user can open.
    // Only a new file: one that was there may be a hard link to anything.
    struct stat folder {};
    if (fd.isOpen() && ::geteuid() == 0 && ::stat(path.parent_path().c_str(), &folder) == 0 && folder.st_uid != 0) {
      // Best effort: the lock serves this process either way.
      const int given = ::fchown(fd.get(), folder.st_uid, folder.st_gid);
      static_cast<void>(given);
    }
    if (!fd.isOpen() && errno == EEXIST) fd = FileDescriptor(::open(path.c_str(), kFlags));
  }
  if (!fd.isOpen()) return failed(errno);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return failed(errno);
  // A folder opens for reading; say what opening it to create would have said.
  if (S_ISDIR(status.st_mode)) return failed(EISDIR);
  if (!S_ISREG(status.st_mode)) return failure("Couldn't lock " + path.string() + ": not a regular file");

  // flock has no time limit of its own, so a wait is a series of tries, the
  // pauses between them growing from a millisecond to a twentieth of a
  // second: a short holder is followed at once, a long one costs little.
  using Clock = std::chrono::steady_clock;
  const auto giveUp = Clock::now() + patience;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return FileLock(std::move(fd));
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return failed(errno);
    const auto now = Clock::now();
    if (now >= giveUp) return std::nullopt;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, giveUp - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace quillon
