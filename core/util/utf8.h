#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quillon {

// One Unicode scalar value decoded from UTF-8 and the number of bytes it took.
struct CodePoint {
  char32_t value;
  std::size_t length;
};

// Decodes the code point at the start of `text`. Absent when `text` is empty
// or starts with an ill-formed sequence: a stray continuation byte, a
// truncated sequence, an overlong form, a surrogate or a value past U+10FFFF.
std::optional<CodePoint> decodeUtf8(std::string_view text);

// True when all of `text` is well-formed UTF-8 by the rules above.
bool isValidUtf8(std::string_view text);

}  // namespace quillon
