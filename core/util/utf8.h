#pragma once

#include <cstddef>
#include <optional>
#include <string>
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

// Decodes bytes as UTF-8 into valid UTF-8 text: each maximal ill-formed
// subsequence (as above; a truncated sequence counts once) becomes one
// U+FFFD, the practice that Unicode recommends and the platform follows.
std::string decodeUtf8Replacing(std::string_view bytes);

// Appends the UTF-8 form of `value`, a Unicode scalar value (no surrogate,
// at most U+10FFFF).
void appendUtf8(std::string& text, char32_t value);

// True for a character that a terminal acts on instead of showing, or that
// reorders or breaks the line it stands in: the C0 controls, DEL, the C1
// controls (U+0080 to U+009F), the line and paragraph separators (U+2028,
// U+2029) and the bidirectional formatting characters (U+061C, U+200E,
// U+200F, U+202A to U+202E, U+2066 to U+2069).
bool isControlCharacter(char32_t c);

// True when all of `text` is well-formed UTF-8 by the rules above.
bool isValidUtf8(std::string_view text);

// `text` (valid UTF-8) itself when it has at most `limit` bytes (`limit` is
// 3 or more); otherwise its start, cut at a character boundary, and "…"
// (U+2026) to show the cut, `limit` bytes at most in all.
std::string cutToLimit(std::string_view text, std::size_t limit);

}  // namespace quillon
