/*
 * Reads a file into a string through one fixed buffer until read() reports the end, so no size is
 * needed beforehand.
 */
#include "util/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "util/fd.h"

namespace quillon {

Expected<std::string> readWholeFile(const std::string& path) {
  // Takes the error code by value, before building the message can change errno.
  const auto couldNotRead = [&path](int code) {
    return failure("Couldn't read " + path + ": " + std::strerror(code));
  };
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.isOpen()) return couldNotRead(errno);
  std::string content;
  std::array<char, 65536> buffer;
  while (true) {
    const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
    if (count == 0) return content;
    if (count < 0) {
      // A signal interrupted the call before any byte arrived, so retrying loses nothing.
      if (errno == EINTR) continue;
      return couldNotRead(errno);
    }
    content.append(buffer.data(), static_cast<std::size_t>(count));
  }
}

}  // namespace quillon
