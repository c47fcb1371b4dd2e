#include "util/reverse_line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quillon {

Expected<ReverseLineReader> ReverseLineReader::open(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.isOpen()) return failure("Couldn't read " + path.string() + ": " + systemErrorText(errno));
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) {
    return failure("Couldn't read " + path.string() + ": " + systemErrorText(errno));
  }
  return ReverseLineReader(std::move(fd), path.string(), static_cast<std::size_t>(status.st_size));
}

// Puts the block before the pending bytes in front of them. The block grows
// each time so that one very long line costs a few reads, not one per block.
Expected<void> ReverseLineReader::readBlock() {
  const std::size_t count = std::min(blockSize_, unread_);
  const std::size_t offset = unread_ - count;
  std::string block(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got = ::pread(fd_.get(), block.data() + filled, count - filled, static_cast<off_t>(offset + filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failure("Couldn't read " + what_ + ": " + systemErrorText(errno));
    if (got == 0) return failure("Couldn't read " + what_ + ": the file was shortened while being read");
    filled += static_cast<std::size_t>(got);
  }
  pending_.insert(0, block);
  unread_ = offset;
  blockSize_ = std::min<std::size_t>(blockSize_ * 2, std::size_t{1} << 26);
  return {};
}

Expected<std::optional<std::string>> ReverseLineReader::previous() {
  if (finished_) return std::nullopt;
  for (;;) {
    const std::size_t lineFeed = pending_.rfind('\n');
    if (lineFeed != std::string::npos) {
      std::string line = pending_.substr(lineFeed + 1);
      pending_.resize(lineFeed);
      return line;
    }
    if (unread_ == 0) {
      finished_ = true;
      return std::move(pending_);
    }
    if (auto read = readBlock(); !read) return std::unexpected(read.error());
  }
}

}  // namespace quillon
