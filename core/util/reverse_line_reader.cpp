#include "util/reverse_line_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "util/file_io.h"

namespace quillon {

namespace {

constexpr std::size_t kFirstBlock = 65536;
constexpr std::size_t kLargestBlock = std::size_t{1} << 26;

}  // namespace

ReverseLineReader::ReverseLineReader(FileDescriptor fd, std::string what, std::size_t size, std::size_t lineLimit)
    : fd_(std::move(fd)),
      what_(std::move(what)),
      unread_(size),
      lineLimit_(lineLimit),
      blockSize_(kFirstBlock),
      // Blocks grow no larger than a line may be: past that, a larger block
      // would only bring more bytes of a line that is passed over anyway.
      largestBlock_(std::clamp(lineLimit, kFirstBlock, kLargestBlock)) {}

Expected<ReverseLineReader> ReverseLineReader::open(const std::filesystem::path& path, std::size_t lineLimit) {
  auto fd = openRegularFile(path);
  if (!fd) return std::unexpected(fd.error());
  struct stat status {};
  if (::fstat(fd->get(), &status) != 0) {
    return failure("Couldn't read " + path.string() + ": " + systemErrorText(errno));
  }
  return ReverseLineReader(std::move(*fd), path.string(), static_cast<std::size_t>(status.st_size), lineLimit);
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
  blockSize_ = std::min(blockSize_ * 2, largestBlock_);
  return {};
}

// A line is known to be too long as soon as the bytes pending after the
// last line feed pass the limit; from then on every block is dropped until
// one brings the line feed before that line, and the bytes after that line
// feed, the long line's start, are dropped too. Example with a limit of 4
// and blocks of 3 bytes: "ab\ncdefgh" reads "fgh", then "cde" (5 bytes
// pending: too long, dropped), then "ab\n", whose empty tail ends the long
// line; "ab" comes next.
Expected<std::optional<std::string>> ReverseLineReader::previous() {
  if (finished_) return std::nullopt;
  for (;;) {
    const std::size_t lineFeed = pending_.rfind('\n');
    if (lineFeed != std::string::npos) {
      const bool tooLong = skipping_ || pending_.size() - lineFeed - 1 > lineLimit_;
      skipping_ = false;
      std::string line = tooLong ? std::string() : pending_.substr(lineFeed + 1);
      pending_.resize(lineFeed);
      if (tooLong) continue;
      return line;
    }
    if (pending_.size() > lineLimit_) skipping_ = true;
    if (skipping_) pending_.clear();
    if (unread_ == 0) {
      finished_ = true;
      if (skipping_) return std::nullopt;
      return std::move(pending_);
    }
    if (auto read = readBlock(); !read) return std::unexpected(read.error());
  }
}

}  // namespace quillon
