#include "region/visible_text.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// What a tool's message, a log line or a file name can hold, and how a
// terminal is shown it.
TEST(VisibleText, ShowsWhatATerminalWouldActOnAndPassesTheRest) {
  const struct {
    const char* name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain words and names", "Backup Disk \xC3\xA9t\xC3\xA9 \xE2\x80\xAF 9:00 \xF0\x9F\x98\x80",
       "Backup Disk \xC3\xA9t\xC3\xA9 \xE2\x80\xAF 9:00 \xF0\x9F\x98\x80"},
      {"a window title and a bell", "disk\x1B]0;owned\x07!", "disk\\x1B]0;owned\\x07!"},
      {"clearing the screen", "\x1B[2J\x1B[H", "\\x1B[2J\\x1B[H"},
      {"a false line over the true one", "failed\rAll is well", "failed\\rAll is well"},
      {"a line of its own", "one\ntwo\tthree", "one\\ntwo\\tthree"},
      {"NUL and DEL", std::string("a\0b\x7F", 4), "a\\x00b\\x7F"},
      {"C1's one-byte CSI, as a character",
       "\xC2\x9B"
       "31m red",
       "\\u009B31m red"},
      {"a next line and a line separator",
       "a\xC2\x85"
       "b\xE2\x80\xA8"
       "c",
       "a\\u0085b\\u2028c"},
      {"direction overrides",
       "\xE2\x80\xAE"
       "txt.exe\xE2\x81\xA6"
       "x\xE2\x81\xA9",
       "\\u202Etxt.exe\\u2066x\\u2069"},
      {"bytes that are not UTF-8", "caf\xE9 \xFF\xC3", "caf\\xE9 \\xFF\\xC3"},
      {"a lone continuation byte that would be CSI in Latin-1",
       "\x9B"
       "2J",
       "\\x9B2J"},
      {"nothing", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(visibleText(c.text), c.shown);
  }
}

// A report of several lines keeps its lines; what is in them is shown.
TEST(VisibleLines, KeepsTheLineFeedsBetweenLinesAndShowsTheRest) {
  EXPECT_EQ(visibleLines("Deleted 1 local snapshot\nCouldn't start: \x1B[2J\rok"),
            "Deleted 1 local snapshot\nCouldn't start: \\x1B[2J\\rok");
  EXPECT_EQ(visibleLines("one\n\ntwo\n"), "one\n\ntwo\n");
  EXPECT_EQ(visibleLines(""), "");
}

}  // namespace
}  // namespace quillon
