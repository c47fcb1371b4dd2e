#pragma once

#include <string>
#include <string_view>

namespace quillon {

// Decodes bytes as UTF-8 and returns valid UTF-8: each maximal ill-formed
// subsequence (a stray continuation byte, a truncated sequence, an overlong
// form, a surrogate, a value above U+10FFFF) becomes one U+FFFD, the
// practice that Unicode recommends and the platform follows.
std::string decodeUtf8Replacing(std::string_view bytes);

// `text` (valid UTF-8) without the white space and line breaks at either
// end: every character with the Unicode White_Space property, U+0009 to
// U+000D, U+0085, U+2028 and U+2029 included.
std::string_view trimWhiteSpace(std::string_view text);

}  // namespace quillon
