#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "util/error.h"
#include "util/file_descriptor.h"

namespace quillon {

// Reads a file's lines from the last to the first, a block at a time from
// the end, so that taking the newest few lines of a long file costs as much
// as those lines, not as the file. Lines are split at line feeds and handed
// out without them; a file that ends in a line feed yields an empty last
// line first. Bytes appended after open() are not seen.
class ReverseLineReader {
 public:
  static Expected<ReverseLineReader> open(const std::filesystem::path& path);

  // The line before the one returned last; absent once the start of the file
  // has been passed.
  Expected<std::optional<std::string>> previous();

 private:
  ReverseLineReader(FileDescriptor fd, std::string what, std::size_t size)
      : fd_(std::move(fd)), what_(std::move(what)), unread_(size) {}

  Expected<void> readBlock();

  FileDescriptor fd_;
  std::string what_;
  std::size_t unread_;     // bytes before `pending_` not yet read
  std::string pending_;    // read bytes not yet handed out
  std::size_t blockSize_ = 65536;
  bool finished_ = false;
};

}  // namespace quillon
