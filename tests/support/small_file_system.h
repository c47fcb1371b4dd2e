#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace quillon::testing {

// A tmpfs of `size` mounted over the folder `at` for one test, unmounted when
// it goes. Mounting needs root (CAP_SYS_ADMIN); `unavailable()` says why it
// did not happen, for the test to skip with that reason.
class SmallFileSystem {
 public:
  SmallFileSystem(std::filesystem::path at, const char* size) : at_(std::move(at)), size_(std::string("size=") + size) {
    if (::geteuid() != 0) {
      unavailable_ = "mounting a small file system needs root";
      return;
    }
    std::error_code ignored;
    std::filesystem::create_directories(at_, ignored);
    if (::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size_.c_str()) != 0) {
      unavailable_ = "couldn't mount a tmpfs at " + at_.string() + ": " + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  const std::optional<std::string>& unavailable() const { return unavailable_; }

  // Writes a filler file until the file system refuses another byte.
  bool fill() const {
    const int fd = ::open((at_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, "f", 1) > 0) {
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
  }
  void makeRoom() const {
    std::error_code ignored;
    std::filesystem::remove(at_ / "filler", ignored);
  }

  bool makeReadOnly() const {
    return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, size_.c_str()) == 0;
  }

 private:
  std::filesystem::path at_;
  std::string size_;
  bool mounted_ = false;
  std::optional<std::string> unavailable_;
};

}  // namespace quillon::testing
