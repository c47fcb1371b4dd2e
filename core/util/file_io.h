#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "util/error.h"

namespace quillon {

// All bytes of a file.
Expected<std::string> readFile(const std::filesystem::path& path);

// Adds `bytes` at the end of `path`, creating the file if it is missing, in
// one append-mode write: the kernel places every append at the end as it is
// then, so lines from several processes never overwrite one another.
Expected<void> appendToFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace quillon
