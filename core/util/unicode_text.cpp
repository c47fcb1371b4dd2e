/*
 * Trims by decoding whole characters inward from each end, so the view returned shares the
 * caller's bytes and never splits a character; text of white space alone gives an empty view.
 */
#include "util/unicode_text.h"

#include "util/utf8.h"

namespace quillon {
namespace {

bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::string_view trimWhiteSpace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto c = decodeUtf8(text.substr(begin));
    if (!c || !isWhiteSpace(c->value)) break;
    begin += c->length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Steps back over continuation bytes to the lead byte: U+3000 (E3 80 80) takes two steps.
    std::size_t start = end - 1;
    while (start > begin && isContinuation(text[start])) --start;
    const auto c = decodeUtf8(text.substr(start, end - start));
    // The length must match too, or stray continuation bytes after a space would go with it.
    if (!c || c->length != end - start || !isWhiteSpace(c->value)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace quillon
