#pragma once

#include <string>
#include <string_view>

namespace quillon {

// A name from udev's /dev/disk/by-label with its escapes undone: udev
// writes a space, a slash and other unsafe bytes as "\xNN". Text that is
// not a complete escape stays as it is.
std::string decodeUdevEscapes(std::string_view escaped);

}  // namespace quillon
