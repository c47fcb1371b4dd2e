/*
 * Escapes text in a single pass: visibleText decodes one character at a time and copies or escapes
 * it, and visibleLines applies that to each stretch between line feeds.
 */
#include "region/visible_text.h"

#include <algorithm>

#include "util/utf8.h"

namespace quillon {

namespace {

// Writes the low `digits` hex digits, highest first: 0x1B with 2 digits shifts by 4, then 0,
// giving "1B".
void appendHex(std::string& out, char32_t value, int digits) {
  static constexpr char hex[] = "0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex[(value >> shift) & 0xF];
}

}  // namespace

std::string visibleText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto decoded = decodeUtf8(text.substr(i));
    if (!decoded) {
      shown += "\\x";
      appendHex(shown, static_cast<unsigned char>(text[i]), 2);
      // Skips one byte only, so a valid character right after it still decodes.
      ++i;
      continue;
    }
    const char32_t c = decoded->value;
    if (!isControlCharacter(c)) {
      shown.append(text.substr(i, decoded->length));
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c < 0x80) {
      shown += "\\x";
      appendHex(shown, c, 2);
    } else {
      shown += "\\u";
      appendHex(shown, c, 4);
    }
    i += decoded->length;
  }
  return shown;
}

std::string visibleLines(std::string_view text) {
  std::string shown;
  // `<=` admits an empty last piece, so "a\n" keeps its final line feed.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (start > 0) shown += '\n';
    shown += visibleText(text.substr(start, end - start));
    start = end + 1;
  }
  return shown;
}

}  // namespace quillon
