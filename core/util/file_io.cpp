#include "util/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "util/file_descriptor.h"

namespace quillon {

namespace {

Error fileError(std::string_view verb, const std::filesystem::path& path, const std::string& cause) {
  return Error{"Couldn't " + std::string(verb) + " " + path.string() + ": " + cause};
}

// Opens `path` with `flags` and O_NONBLOCK, so that opening a FIFO never
// waits for its other end, and keeps the descriptor only when it is a
// regular file. O_NONBLOCK changes nothing for reads and writes of regular
// files, so it may stay set.
Expected<FileDescriptor> openRegular(const std::filesystem::path& path, int flags, std::string_view verb) {
  FileDescriptor fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!fd.isOpen()) return std::unexpected(fileError(verb, path, systemErrorText(errno)));
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return std::unexpected(fileError(verb, path, systemErrorText(errno)));
  if (!S_ISREG(status.st_mode)) return std::unexpected(fileError(verb, path, "not a regular file"));
  return fd;
}

}  // namespace

Expected<FileDescriptor> openRegularFile(const std::filesystem::path& path) { return openRegular(path, O_RDONLY, "read"); }

Expected<std::string> readFile(const std::filesystem::path& path, std::size_t limit) {
  auto fd = openRegularFile(path);
  if (!fd) return std::unexpected(fd.error());
  return readOpenFile(*fd, path, limit);
}

Expected<std::string> readOpenFile(const FileDescriptor& fd, const std::filesystem::path& path, std::size_t limit) {
  const auto tooLarge = [&] {
    return failure("Couldn't read " + path.string() + ": larger than " + byteCountText(limit));
  };
  struct stat status {};
  if (::fstat(fd.get(), &status) == 0 && static_cast<std::uintmax_t>(status.st_size) > limit) return tooLarge();
  // The size is only a hint: the file may grow while it is read, and some
  // file systems (sysfs) report a size that the content does not have.
  std::string content;
  content.reserve(std::min<std::uintmax_t>(static_cast<std::uintmax_t>(std::max<off_t>(status.st_size, 0)), limit));
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count == 0) return content;
    if (count < 0) {
      if (errno == EINTR) continue;
      return failure("Couldn't read " + path.string() + ": " + systemErrorText(errno));
    }
    if (static_cast<std::size_t>(count) > limit - content.size()) return tooLarge();
    content.append(buffer, static_cast<std::size_t>(count));
  }
}

namespace {

Expected<void> appendAndClose(FileDescriptor fd, const std::filesystem::path& path, std::string_view bytes) {
  // A regular file takes the whole line in the first write; writeAll only
  // goes on after a short write (a signal, a disk nearly full), where
  // finishing the line, if the rest fits, leaves no fragment at all.
  if (auto written = writeAll(fd.get(), bytes, path.string()); !written) return written;
  if (auto closed = fd.close(); !closed) {
    return failure("Couldn't write " + path.string() + ": " + closed.error().description);
  }
  return {};
}

// Whether the file's last byte is something other than a line feed; an
// empty file, or one that cannot be read, ends no line.
bool endsInsideALine(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || status.st_size == 0) return false;
  char last = '\n';
  return ::pread(fd, &last, 1, status.st_size - 1) == 1 && last != '\n';
}

}  // namespace

Expected<void> appendToFile(const std::filesystem::path& path, std::string_view bytes) {
  auto fd = openRegular(path, O_WRONLY | O_APPEND | O_CREAT, "write");
  if (!fd) return std::unexpected(fd.error());
  return appendAndClose(std::move(*fd), path, bytes);
}

Expected<void> appendLine(const std::filesystem::path& path, std::string_view line, AppendOptions options) {
  const int flags = O_APPEND | (options.followsLink ? 0 : O_NOFOLLOW) | (options.creates ? O_CREAT : 0);
  auto fd = openRegular(path, O_RDWR | flags, "write");
  // A file that may be written but not read still takes the line as it is.
  if (!fd && errno == EACCES) {
    fd = openRegular(path, O_WRONLY | flags, "write");
    if (!fd) return std::unexpected(fd.error());
    return appendAndClose(std::move(*fd), path, line);
  }
  if (!fd) return std::unexpected(fd.error());
  if (!endsInsideALine(fd->get())) return appendAndClose(std::move(*fd), path, line);
  std::string separated = "\n";
  separated += line;
  return appendAndClose(std::move(*fd), path, separated);
}

}  // namespace quillon
