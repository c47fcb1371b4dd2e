#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "util/error.h"

namespace quillon {

// Owns an open file descriptor and closes it when it goes. Move-only.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  bool isOpen() const { return fd_ >= 0; }
  int get() const { return fd_; }

  // Closes now and reports what close(2) said; a write-back error on some
  // file systems only shows up here.
  Expected<void> close();

 private:
  void reset();

  int fd_ = -1;
};

// Asks that what was written to `fd` reach permanent storage, so that it
// survives a power loss. False, with errno set, when that fails.
bool syncToStorage(int fd);

// The platform's description of an errno value ("Permission denied").
std::string systemErrorText(int error);

// A limit in bytes as error texts give it: "16 MiB", or "1000 bytes".
std::string byteCountText(std::size_t bytes);

// Writes all of `bytes`, resuming after partial writes and interruptions.
// `what` names the file in the error text.
Expected<void> writeAll(int fd, std::string_view bytes, std::string_view what);

}  // namespace quillon
