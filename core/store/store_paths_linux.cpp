#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "store/store_paths.h"

namespace quillon {

namespace {

std::optional<std::filesystem::path> homeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && std::filesystem::path(home).is_absolute()) {
    return std::filesystem::path(home);
  }
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || !std::filesystem::path(found->pw_dir).is_absolute()) {
    return std::nullopt;
  }
  return std::filesystem::path(found->pw_dir);
}

}  // namespace

// The XDG base directory rules: $XDG_DATA_HOME when it holds an absolute
// path (a relative one is to be ignored), else ~/.local/share.
std::optional<std::filesystem::path> userDataDirectory() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && std::filesystem::path(data).is_absolute()) {
    return std::filesystem::path(data);
  }
  const auto home = homeDirectory();
  if (!home) return std::nullopt;
  return *home / ".local" / "share";
}

}  // namespace quillon
