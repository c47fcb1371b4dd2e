#pragma once

#include <filesystem>
#include <optional>

namespace quillon {

// The user's home folder: $HOME when it holds an absolute path, else the
// user database's entry for the real user. Absent when neither gives an
// absolute path.
std::optional<std::filesystem::path> homeFolder();

}  // namespace quillon
