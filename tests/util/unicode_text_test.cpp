/*
 * Runs a table of texts through trimWhiteSpace and compares the results exactly, so inner white
 * space and zero-width spaces must survive.
 */
#include "util/unicode_text.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAndLineBreaksAtBothEndsOnly) {
  // The last row catches trimming by single bytes: in UTF-8, U+00A0 is C2 A0 and U+00E9 is C3 A9,
  // so whole characters must be compared.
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
