#pragma once

#include <filesystem>
#include <optional>

namespace quillon {

// The per-user folder where applications keep their own data, as the
// platform names it: Application Support on macOS; the XDG data folder
// elsewhere. Absent when the platform names none (no home folder).
std::optional<std::filesystem::path> userDataDirectory();

}  // namespace quillon
