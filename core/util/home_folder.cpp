/*
 * Takes the home folder from the environment, falling back to the password database.
 */
#include "util/home_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace quillon {

std::optional<std::filesystem::path> homeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && std::filesystem::path(home).is_absolute()) {
    return std::filesystem::path(home);
  }
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives 0 and a null `found`, so the return value alone is not enough.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || !std::filesystem::path(found->pw_dir).is_absolute()) {
    return std::nullopt;
  }
  return std::filesystem::path(found->pw_dir);
}

}  // namespace quillon
