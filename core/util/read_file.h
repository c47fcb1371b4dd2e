#pragma once

#include <string>

#include "util/error.h"

namespace quillon {

// The whole content of the file at `path`. Fails with "Couldn't read
// <path>: <reason>" when it cannot be opened or read.
Expected<std::string> readWholeFile(const std::string& path);

}  // namespace quillon
