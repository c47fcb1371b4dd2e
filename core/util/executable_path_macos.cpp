#include <mach-o/dyld.h>

#include <cstdint>
#include <vector>

#include "util/executable_path.h"

namespace quillon {

std::optional<std::filesystem::path> executablePath() {
  // dyld(3): a buffer too small gives -1 and the size needed in `size`.
  std::vector<char> buffer(1024);
  auto size = static_cast<std::uint32_t>(buffer.size());
  if (::_NSGetExecutablePath(buffer.data(), &size) != 0) {
    buffer.resize(size);
    if (::_NSGetExecutablePath(buffer.data(), &size) != 0) return std::nullopt;
  }
  // The answer may hold symbolic links and "..": the installed files are
  // found relative to the real location.
  std::error_code error;
  auto path = std::filesystem::weakly_canonical(std::filesystem::path(buffer.data()), error);
  if (error || !path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace quillon
