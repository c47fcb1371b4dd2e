#pragma once

#include <string_view>

namespace quillon {

// `text` (valid UTF-8) without the white space and line breaks at either
// end: every character with the Unicode White_Space property, U+0009 to
// U+000D, U+0085, U+2028 and U+2029 included.
std::string_view trimWhiteSpace(std::string_view text);

}  // namespace quillon
