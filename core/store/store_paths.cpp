/*
 * Turns a folder text that may begin with "~" into an absolute path, or into nothing.
 */
#include "store/store_paths.h"

namespace quillon {

std::optional<std::filesystem::path> expandingHome(std::string_view folder,
                                                   const std::optional<std::filesystem::path>& home) {
  if (folder.starts_with('~')) {
    std::string_view rest = folder.substr(1);
    if (!home || !(rest.empty() || rest.starts_with('/'))) return std::nullopt;
    while (rest.starts_with('/')) rest.remove_prefix(1);
    // The slashes had to go first: joining an absolute path would replace the home folder, so
    // "~//a" still ends up as "a" inside it.
    return rest.empty() ? *home : *home / rest;
  }
  const std::filesystem::path path(folder);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace quillon
