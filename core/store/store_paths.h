#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace quillon {

// The per-user folder where applications keep their own data, as the
// platform names it: Application Support on macOS; the XDG data folder
// elsewhere. Absent when the platform names none (no home folder).
std::optional<std::filesystem::path> userDataDirectory();

// A folder as the platform's standard-folder interface answers it, with a
// leading "~" standing for `home`. Absent when it is not absolute once
// expanded, names another user's home ("~ann/...") or needs a home that is
// not known.
std::optional<std::filesystem::path> expandingHome(std::string_view folder,
                                                   const std::optional<std::filesystem::path>& home);

}  // namespace quillon
