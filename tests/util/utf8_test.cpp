/*
 * Checks UTF-8 handling from one character up to whole texts. decodeUtf8 reads the character at
 * the front and reports its value and length, isValidUtf8 judges a whole text, and
 * decodeUtf8Replacing turns ill-formed bytes into U+FFFD. cutToLimit shortens a text to a byte
 * limit, and its results are passed back through isValidUtf8.
 */
#include "util/utf8.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(Utf8, DecodesEachSequenceLength) {
  const struct {
    const char* text;
    char32_t value;
    std::size_t length;
  } cases[] = {
      {"A", U'A', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x80\xA8", 0x2028, 3},
      {"\xEF\xBF\xBF", 0xFFFF, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The tail proves that decoding stops after the first character: the length must not count the
    // bytes that follow.
    const auto decoded = decodeUtf8(std::string(c.text) + "tail");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->value, c.value);
    EXPECT_EQ(decoded->length, c.length);
  }
}

TEST(Utf8, RejectsIllFormedSequences) {
  const struct {
    const char* name;
    std::string_view bytes;
  } cases[] = {
      {"empty", ""},
      {"stray continuation", "\x80"},
      {"overlong two bytes", "\xC0\xAF"},
      {"overlong three bytes", "\xE0\x80\xAF"},
      {"overlong four bytes", "\xF0\x80\x80\xAF"},
      {"surrogate", "\xED\xA0\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80"},
      {"invalid lead", "\xFF"},
      {"truncated", "\xE2\x80"},
      {"ASCII where a continuation belongs", "\xC3("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decodeUtf8(c.bytes));
    // The empty row is left out here, since nothing between the two \"ok\" parts leaves valid
    // text.
    if (!c.bytes.empty()) {
      EXPECT_FALSE(isValidUtf8(std::string("ok ") + std::string(c.bytes) + " ok"));
    }
  }
}

TEST(Utf8, ValidatesWholeTexts) {
  EXPECT_TRUE(isValidUtf8(""));
  EXPECT_TRUE(isValidUtf8("plain ASCII\n"));
  EXPECT_TRUE(isValidUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80"));
  EXPECT_FALSE(isValidUtf8("caf\xC3"));
  static constexpr char withNul[] = "nul\0then\xFF";
  // The array holds ten bytes with its terminator. Taking off one keeps the final FF, taking off
  // two drops it; a check that stopped at the NUL would wrongly accept the first view.
  EXPECT_FALSE(isValidUtf8(std::string_view(withNul, sizeof withNul - 1)));
  EXPECT_TRUE(isValidUtf8(std::string_view(withNul, sizeof withNul - 2)));
}

TEST(DecodeUtf8Replacing, ReplacesEachMaximalIllFormedSubsequenceOnce) {
  // Bytes that begin a possible sequence share one replacement, as E2 82 does. ED allows no A0
  // after it, so ED, A0 and 80 are replaced one by one, giving three.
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

// A text cut to its limit stays valid UTF-8 and shows that it was cut.
TEST(CutToLimit, CutsAtACharacterBoundaryAndMarksTheCut) {
  // The limit counts bytes, and the mark U+2026 takes three of them. With a limit of 6, three
  // bytes remain for text: \"abcdefg\" keeps \"abc\", but in the third row the third byte would
  // split U+00E9, so the cut moves back to \"ab\".
  const struct {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string cut;
  } cases[] = {
      {"short enough", "abcdef", 6, "abcdef"},
      {"one byte too long", "abcdefg", 6, "abc\u2026"},
      {"a two-byte character across the cut", "ab\u00e9\u00e9c", 6, "ab\u2026"},
      {"a four-byte character across the cut", "a\U0001F600bc", 6, "a\u2026"},
      {"the cut right after a character", "\u00e9\u00e9\u00e9\u00e9", 7, "\u00e9\u00e9\u2026"},
      {"nothing left but the mark", "\U0001F600\U0001F600", 5, "\u2026"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string cut = cutToLimit(c.text, c.limit);
    EXPECT_EQ(cut, c.cut);
    EXPECT_LE(cut.size(), c.limit);
    EXPECT_TRUE(isValidUtf8(cut));
  }
}

}  // namespace
}  // namespace quillon
