#include <sysdir.h>

#include <climits>

#include "store/store_paths.h"
#include "util/home_folder.h"

namespace quillon {

// The first Application Support folder of the user domain. The answer is
// "~/Library/Application Support", whose "~" is the caller's to expand.
std::optional<std::filesystem::path> userDataDirectory() {
  char folder[PATH_MAX] = {};
  const auto state =
      sysdir_start_search_path_enumeration(SYSDIR_DIRECTORY_APPLICATION_SUPPORT, SYSDIR_DOMAIN_MASK_USER);
  if (sysdir_get_next_search_path_enumeration(state, folder) == 0) return std::nullopt;
  return expandingHome(folder, homeFolder());
}

}  // namespace quillon
