/*
 * Checks that a backslash, an x and two hex digits become one byte, and that anything short of
 * that stays as it was.
 */
#include "system/udev_escapes.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(DecodeUdevEscapes, UndoesCompleteEscapesOnly) {
  // Decoded output isn't decoded again: \x5c gives a backslash, and the x41 after it remains plain
  // text instead of forming a new escape for "A".
  const struct {
    const char* escaped;
    const char* decoded;
  } cases[] = {
      {"Macintosh\\x20HD", "Macintosh HD"},
      {"a\\x2fb", "a/b"},
      {"caf\\xc3\\xa9", "caf\u00e9"},
      {"plain", "plain"},
      {"trailing\\x2", "trailing\\x2"},
      {"not\\xzzhex", "not\\xzzhex"},
      {"sign\\x+1", "sign\\x+1"},
      {"\\x5cx41", "\\x41"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.escaped);
    EXPECT_EQ(decodeUdevEscapes(c.escaped), c.decoded);
  }
}

}  // namespace
}  // namespace quillon
