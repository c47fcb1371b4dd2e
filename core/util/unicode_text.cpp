#include "util/unicode_text.h"


namespace quillon {
namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

unsigned char byteAt(std::string_view text, std::size_t index) {
  return static_cast<unsigned char>(text[index]);
}

// The length of the well-formed sequence at `index`, or the length of the
// maximal ill-formed prefix (at least 1) to be replaced as one. The ranges of
// the second byte follow Table 3-7 of the Unicode standard, which excludes
// overlong forms, surrogates and values past U+10FFFF.
struct Sequence {
  std::size_t length;
  bool valid;
};

Sequence sequenceAt(std::string_view bytes, std::size_t index) {
  const unsigned char lead = byteAt(bytes, index);
  if (lead < 0x80) return {1, true};
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, false};
  }
  for (std::size_t offset = 1; offset < length; ++offset) {
    if (index + offset >= bytes.size()) return {offset, false};
    const unsigned char next = byteAt(bytes, index + offset);
    const unsigned char min = offset == 1 ? low : 0x80;
    const unsigned char max = offset == 1 ? high : 0xBF;
    if (next < min || next > max) return {offset, false};
  }
  return {length, true};
}

bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

char32_t codePoint(std::string_view text, std::size_t index, std::size_t length) {
  const unsigned char lead = byteAt(text, index);
  if (length == 1) return lead;
  char32_t value = lead & (0x7F >> length);
  for (std::size_t offset = 1; offset < length; ++offset) {
    value = (value << 6) | (byteAt(text, index + offset) & 0x3F);
  }
  return value;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::string decodeUtf8Replacing(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t index = 0;
  while (index < bytes.size()) {
    const Sequence sequence = sequenceAt(bytes, index);
    if (sequence.valid) {
      text.append(bytes.substr(index, sequence.length));
    } else {
      text.append(replacementCharacter);
    }
    index += sequence.length;
  }
  return text;
}

std::string_view trimWhiteSpace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t length = sequenceAt(text, begin).length;
    if (!isWhiteSpace(codePoint(text, begin, length))) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && isContinuation(byteAt(text, start))) --start;
    if (!isWhiteSpace(codePoint(text, start, end - start))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace quillon
