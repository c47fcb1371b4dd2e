#include "util/file_descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace quillon {

std::string systemErrorText(int error) { return std::generic_category().message(error); }

std::string byteCountText(std::size_t bytes) {
  constexpr std::size_t kMebibyte = 1024 * 1024;
  if (bytes % kMebibyte == 0) return std::to_string(bytes / kMebibyte) + " MiB";
  return std::to_string(bytes) + " bytes";
}

void FileDescriptor::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Expected<void> FileDescriptor::close() {
  if (fd_ < 0) return {};
  // Retrying close after EINTR can close a descriptor that another thread has
  // just been given, so a close is attempted exactly once.
  const int result = ::close(std::exchange(fd_, -1));
  if (result != 0 && errno != EINTR) return failure(systemErrorText(errno));
  return {};
}

bool syncToStorage(int fd) {
#ifdef F_FULLFSYNC
  // macOS: fsync hands the data to the drive, which may keep it in its cache
  // for some time; F_FULLFSYNC has the drive write it out. File systems
  // that cannot do that refuse it, and fsync is what remains.
  if (::fcntl(fd, F_FULLFSYNC) == 0) return true;
#endif
  return ::fsync(fd) == 0;
}

Expected<void> writeAll(int fd, std::string_view bytes, std::string_view what) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return failure("Couldn't write " + std::string(what) + ": " + systemErrorText(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace quillon
