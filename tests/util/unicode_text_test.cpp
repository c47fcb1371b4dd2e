#include "util/unicode_text.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(DecodeUtf8Replacing, ReplacesEachMaximalIllFormedSubsequenceOnce) {
  const struct {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"valid text is unchanged", "a\u00e9\u20ac\U0001F600", "a\u00e9\u20ac\U0001F600"},
      {"a stray continuation byte", "a\x80z", "a\uFFFDz"},
      {"a truncated three-byte sequence is one replacement", "a\xE2\x82z", "a\uFFFDz"},
      {"a truncated sequence at the end", "a\xF0\x9F\x98", "a\uFFFD"},
      {"an overlong form is one replacement per byte", "\xC0\xAF", "\uFFFD\uFFFD"},
      {"a surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"bytes that never start a sequence", "\xFF\xFE", "\uFFFD\uFFFD"},
      {"an embedded NUL is kept", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeUtf8Replacing(c.bytes), c.text);
  }
}

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAndLineBreaksAtBothEndsOnly) {
  const struct {
    const char* name;
    std::string text;
    std::string trimmed;
  } cases[] = {
      {"ASCII blanks and breaks", " \t\r\n\v\fword\n", "word"},
      {"no-break, ideographic and other spaces", "\u00a0\u3000\u2003word\u202f\u205f\u1680", "word"},
      {"Unicode line breaks", "\u0085\u2028word\u2029", "word"},
      {"inner white space stays", " two  words ", "two  words"},
      {"only white space", " \u00a0\n", ""},
      {"empty", "", ""},
      {"a zero-width space is not white space", "\u200bword\u200b", "\u200bword\u200b"},
      {"non-ASCII text next to the trimmed ends", "\u00a0\u00e9t\u00e9\u00a0", "\u00e9t\u00e9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trimWhiteSpace(c.text), c.trimmed);
  }
}

}  // namespace
}  // namespace quillon
