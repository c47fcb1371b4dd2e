#include "util/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "util/file_descriptor.h"

namespace quillon {

Expected<std::string> readFile(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.isOpen()) return failure("Couldn't read " + path.string() + ": " + systemErrorText(errno));
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count == 0) return content;
    if (count < 0) {
      if (errno == EINTR) continue;
      return failure("Couldn't read " + path.string() + ": " + systemErrorText(errno));
    }
    content.append(buffer, static_cast<std::size_t>(count));
  }
}

Expected<std::string> readRegularFile(const std::filesystem::path& path, std::size_t limit) {
  const auto failed = [&path](const std::string& why) { return failure("Couldn't read " + path.string() + ": " + why); };
  const std::string tooLarge = "larger than " + std::to_string(limit) + " bytes";
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.isOpen()) return failed(systemErrorText(errno));
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return failed(systemErrorText(errno));
  if (!S_ISREG(status.st_mode)) return failed("not a regular file");
  if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > limit) return failed(tooLarge);
  // One byte more than allowed, to see a file that grew after fstat.
  std::string content(limit + 1, '\0');
  std::size_t filled = 0;
  while (filled < content.size()) {
    const ssize_t count = ::read(fd.get(), content.data() + filled, content.size() - filled);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      return failed(systemErrorText(errno));
    }
    filled += static_cast<std::size_t>(count);
  }
  if (filled > limit) return failed(tooLarge);
  content.resize(filled);
  return content;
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
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (!fd.isOpen()) return failure("Couldn't write " + path.string() + ": " + systemErrorText(errno));
  return appendAndClose(std::move(fd), path, bytes);
}

Expected<void> appendLine(const std::filesystem::path& path, std::string_view line) {
  FileDescriptor fd(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  // A file that may be written but not read still takes the line as it is.
  if (!fd.isOpen() && errno == EACCES) return appendToFile(path, line);
  if (!fd.isOpen()) return failure("Couldn't write " + path.string() + ": " + systemErrorText(errno));
  if (!endsInsideALine(fd.get())) return appendAndClose(std::move(fd), path, line);
  std::string separated = "\n";
  separated += line;
  return appendAndClose(std::move(fd), path, separated);
}

}  // namespace quillon
