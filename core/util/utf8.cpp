#include "util/utf8.h"

#include <algorithm>

namespace quillon {

namespace {

// The code point at the start of `text`, or, when it starts with an
// ill-formed sequence, the length of its maximal ill-formed prefix (at least
// one byte): what a decoder that replaces errors skips as one.
struct Scan {
  std::optional<CodePoint> codePoint;
  std::size_t length;
};

// The bounds follow the table of well-formed byte sequences in the Unicode
// standard (section 3.9): the second byte's range depends on the first, which
// is what rules out overlong forms, surrogates and values past U+10FFFF.
Scan scanUtf8(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {CodePoint{lead, 1}, 1};

  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {std::nullopt, 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= text.size()) return {std::nullopt, i};
    const unsigned char continuation = byte(i);
    const unsigned char min = i == 1 ? low : 0x80;
    const unsigned char max = i == 1 ? high : 0xBF;
    if (continuation < min || continuation > max) return {std::nullopt, i};
    value = (value << 6) | (continuation & 0x3Fu);
  }
  return {CodePoint{value, length}, length};
}

}  // namespace

void appendUtf8(std::string& text, char32_t value) {
  const auto put = [&](char32_t bits) { text.push_back(static_cast<char>(bits)); };
  if (value < 0x80) {
    put(value);
  } else if (value < 0x800) {
    put(0xC0 | (value >> 6));
    put(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    put(0xE0 | (value >> 12));
    put(0x80 | ((value >> 6) & 0x3F));
    put(0x80 | (value & 0x3F));
  } else {
    put(0xF0 | (value >> 18));
    put(0x80 | ((value >> 12) & 0x3F));
    put(0x80 | ((value >> 6) & 0x3F));
    put(0x80 | (value & 0x3F));
  }
}

std::optional<CodePoint> decodeUtf8(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return scanUtf8(text).codePoint;
}

std::string decodeUtf8Replacing(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const Scan scan = scanUtf8(bytes.substr(pos));
    if (scan.codePoint) {
      text.append(bytes.substr(pos, scan.length));
    } else {
      text.append("\xEF\xBF\xBD");  // U+FFFD
    }
    pos += scan.length;
  }
  return text;
}

bool isControlCharacter(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || c == 0x2028 ||
         c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isValidUtf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // ASCII runs dominate real text; skip them without decoding.
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const auto decoded = decodeUtf8(text.substr(pos));
    if (!decoded) return false;
    pos += decoded->length;
  }
  return true;
}

std::string cutToLimit(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  static constexpr std::string_view kEllipsis = "\u2026";
  std::size_t keep = limit - std::min(limit, kEllipsis.size());
  // A continuation byte (10xxxxxx) is inside a character: step back to the
  // byte that starts it.
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  std::string cut(text.substr(0, keep));
  cut += kEllipsis;
  return cut;
}

}  // namespace quillon
