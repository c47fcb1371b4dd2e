#pragma once

#include <filesystem>
#include <optional>

namespace quillon {

// The absolute path of the running program's executable, as the system
// knows it (not argv[0]). Absent when the system cannot tell.
std::optional<std::filesystem::path> executablePath();

}  // namespace quillon
