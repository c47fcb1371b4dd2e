#include <cstdlib>

#include "store/store_paths.h"
#include "util/home_folder.h"

namespace quillon {

// The XDG base directory rules: $XDG_DATA_HOME when it holds an absolute
// path (a relative one is to be ignored), else ~/.local/share.
std::optional<std::filesystem::path> userDataDirectory() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && std::filesystem::path(data).is_absolute()) {
    return std::filesystem::path(data);
  }
  const auto home = homeFolder();
  if (!home) return std::nullopt;
  return *home / ".local" / "share";
}

}  // namespace quillon
