#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "util/error.h"
#include "util/file_descriptor.h"

namespace quillon {

// An exclusive advisory lock on a file, held while the object lives. The
// kernel drops it with the holder's descriptor, so a holder that crashes or
// is killed never blocks the next one. Move-only.
//
// It is a flock(2) lock, not a record lock of fcntl(2): a record lock
// belongs to the process and goes with the first close of any descriptor of
// the file there, and two holders in one process do not exclude each other.
// A flock belongs to the open file, so two holders in one process (threads
// of an application) exclude each other as two processes do. The descriptor
// is closed on exec, so no program that the holder starts, nor a child that
// such a program leaves behind, holds the lock.
class FileLock {
 public:
  // Takes the lock on `path`, creating the file (mode 0600; made by root in
  // another user's folder, it is given to that user) when it is missing; a
  // link there is not followed. The file is opened for reading only, which
  // is all flock needs. While another holder has it,
  // tries again until `patience` has passed. Absent when the other holder
  // still has it then; an error when the file cannot be opened or locked (a
  // read-only folder, a file of another kind, a file system without locks).
  static Expected<std::optional<FileLock>> acquire(const std::filesystem::path& path,
                                                   std::chrono::milliseconds patience);

 private:
  explicit FileLock(FileDescriptor fd) : fd_(std::move(fd)) {}

  FileDescriptor fd_;
};

}  // namespace quillon
