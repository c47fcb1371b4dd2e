#include "util/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

Expected<void> appendToFile(const std::filesystem::path& path, std::string_view bytes) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (!fd.isOpen()) return failure("Couldn't write " + path.string() + ": " + systemErrorText(errno));
  // A regular file takes the whole line in the first write; writeAll only
  // goes on after a short write (a full disk, a signal), where finishing the
  // line keeps the next one from being glued to a fragment.
  if (auto written = writeAll(fd.get(), bytes, path.string()); !written) return written;
  if (auto closed = fd.close(); !closed) {
    return failure("Couldn't write " + path.string() + ": " + closed.error().description);
  }
  return {};
}

}  // namespace quillon
