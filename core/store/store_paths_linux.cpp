#include <cstdlib>

#include "store/store_paths.h"
#include "util/home_folder.h"

namespace quillon {

namespace {

// The XDG base directory rules: the variable when it holds an absolute path
// (a relative one is to be ignored), else `fallback` in the home folder.
std::optional<std::filesystem::path> xdgDirectory(const char* variable, const std::filesystem::path& fallback) {
  if (const char* set = std::getenv(variable); set != nullptr && std::filesystem::path(set).is_absolute()) {
    return std::filesystem::path(set);
  }
  const auto home = homeFolder();
  if (!home) return std::nullopt;
  return *home / fallback;
}

}  // namespace

std::optional<std::filesystem::path> userDataDirectory() {
  return xdgDirectory("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

std::optional<std::filesystem::path> quillonCacheDirectory() {
  const auto cache = xdgDirectory("XDG_CACHE_HOME", ".cache");
  if (!cache) return std::nullopt;
  return *cache / "Quillon";
}

}  // namespace quillon
