/*
 * Undoes "\xNN" escapes in a single pass, so decoded bytes are not read again: "\x5cx20" becomes
 * the text "\x20", not a space.
 */
#include "system/udev_escapes.h"

#include <charconv>

namespace quillon {

std::string decodeUdevEscapes(std::string_view escaped) {
  std::string decoded;
  decoded.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped.substr(i, 2) == "\\x" && i + 4 <= escaped.size()) {
      unsigned value = 0;
      const char* digits = escaped.data() + i + 2;
      const auto [end, error] = std::from_chars(digits, digits + 2, value, 16);
      // Both digits must be hexadecimal: "\x4g" stops after one and is copied as it stands.
      if (error == std::errc() && end == digits + 2) {
        decoded.push_back(static_cast<char>(value));
        // The loop's own step adds the fourth character.
        i += 3;
        continue;
      }
    }
    decoded.push_back(escaped[i]);
  }
  return decoded;
}

}  // namespace quillon
