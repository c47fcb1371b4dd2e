#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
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
//
// Only a regular file opens (see readFile): a FIFO or a device in its place
// fails at once. A line longer than `lineLimit` bytes is passed over without
// a word, and its bytes are dropped as they are read, so that a file without
// line feeds costs at most about `lineLimit` and one block of memory, not
// its size.
class ReverseLineReader {
 public:
  static Expected<ReverseLineReader> open(const std::filesystem::path& path,
                                          std::size_t lineLimit = std::numeric_limits<std::size_t>::max());

  // The line before the one returned last; absent once the start of the file
  // has been passed.
  Expected<std::optional<std::string>> previous();

 private:
  ReverseLineReader(FileDescriptor fd, std::string what, std::size_t size, std::size_t lineLimit);

  Expected<void> readBlock();

  FileDescriptor fd_;
  std::string what_;
  std::size_t unread_;     // bytes before `pending_` not yet read
  std::string pending_;    // read bytes not yet handed out
  std::size_t lineLimit_;
  std::size_t blockSize_ = 65536;
  std::size_t largestBlock_;
  bool skipping_ = false;  // inside a line longer than the limit
  bool finished_ = false;
};

}  // namespace quillon
