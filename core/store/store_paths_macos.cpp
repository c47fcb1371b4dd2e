#include <sysdir.h>

#include <climits>

#include "store/store_paths.h"
#include "util/home_folder.h"

namespace quillon {

namespace {

// The first folder of the kind in the user domain. The answer begins with a
// "~" that is the caller's to expand.
std::optional<std::filesystem::path> userFolder(sysdir_search_path_directory_t kind) {
  char folder[PATH_MAX] = {};
  const auto state = sysdir_start_search_path_enumeration(kind, SYSDIR_DOMAIN_MASK_USER);
  if (sysdir_get_next_search_path_enumeration(state, folder) == 0) return std::nullopt;
  return expandingHome(folder, homeFolder());
}

}  // namespace

// "~/Library/Application Support".
std::optional<std::filesystem::path> userDataDirectory() { return userFolder(SYSDIR_DIRECTORY_APPLICATION_SUPPORT); }

// "~/Library/Caches", in which each program keeps a folder named by its
// identifier.
std::optional<std::filesystem::path> quillonCacheDirectory() {
  const auto caches = userFolder(SYSDIR_DIRECTORY_CACHES);
  if (!caches) return std::nullopt;
  return *caches / agentIdentifier;
}

}  // namespace quillon
