#include "region/date_pattern.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(PatternOnClock, ChangesOnlyTheHourAndTheDayPeriod) {
  const struct {
    const char* pattern;
    HourClock clock;
    const char* twelveHourTime;
    const char* result;
  } cases[] = {
      {"h:mm a", HourClock::twentyFourHour, "h:mm a", "H:mm"},
      {"hh:mm a", HourClock::twentyFourHour, "h:mm a", "HH:mm"},
      {"K:mm a", HourClock::twentyFourHour, "h:mm a", "H:mm"},
      {"a h:mm", HourClock::twentyFourHour, "a h:mm", "H:mm"},
      {"ah:mm", HourClock::twentyFourHour, "ah:mm", "H:mm"},
      {"Bh:mm", HourClock::twentyFourHour, "Bh:mm", "H:mm"},
      {"h:mm\u202Fa", HourClock::twentyFourHour, "h:mm\u202Fa", "H:mm"},
      {"HH:mm", HourClock::twelveHour, "h:mm\u202Fa", "h:mm\u202Fa"},
      {"dd.MM.yy, HH:mm", HourClock::twelveHour, "h:mm a", "dd.MM.yy, h:mm a"},
      {"HH:mm:ss", HourClock::twelveHour, "h:mm a", "h:mm:ss a"},
      {"H:mm", HourClock::twelveHour, "aK:mm", "aK:mm"},
      {"y/MM/dd H:mm", HourClock::twelveHour, "aK:mm", "y/MM/dd aK:mm"},
      {"HH 'Uhr' mm", HourClock::twelveHour, "h:mm a", "h 'Uhr' mm a"},
      // Letters inside quotes are text, not fields.
      {"h 'h' mm a", HourClock::twentyFourHour, "h:mm a", "H 'h' mm"},
      {"HH 'o''clock'", HourClock::twelveHour, "h:mm a", "h a 'o''clock'"},
      // Already on the asked clock, no hours at all, or the locale's clock.
      {"h:mm a", HourClock::twelveHour, "h:mm a", "h:mm a"},
      {"HH:mm", HourClock::twentyFourHour, "h:mm a", "HH:mm"},
      {"dd.MM.yy", HourClock::twelveHour, "h:mm a", "dd.MM.yy"},
      {"h:mm a", HourClock::locale, "h:mm a", "h:mm a"},
      {"", HourClock::twentyFourHour, "h:mm a", ""},
      {"'unclosed h", HourClock::twentyFourHour, "h:mm a", "'unclosed h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(patternOnClock(c.pattern, c.clock, c.twelveHourTime), c.result);
  }
}

// A two-digit year reads as another century (9999 as "99", 2000 as "00"),
// so the short date takes the whole year; every other field, and a year
// already whole, is left as the locale has it.
TEST(PatternWithWholeYears, WidensOnlyTwoDigitYears) {
  const struct {
    const char* pattern;
    const char* result;
  } cases[] = {
      {"M/d/yy, h:mm a", "M/d/y, h:mm a"},
      {"dd.MM.yy, HH:mm", "dd.MM.y, HH:mm"},
      {"yy. M. d. a h:mm", "y. M. d. a h:mm"},
      {"d/M/YY", "d/M/Y"},
      // Already whole, or years that never truncate.
      {"y/MM/dd H:mm", "y/MM/dd H:mm"},
      {"dd/MM/yyyy HH:mm", "dd/MM/yyyy HH:mm"},
      {"dd.MM.yyy", "dd.MM.yyy"},
      {"uu-MM-dd", "uu-MM-dd"},
      {"r/M/d", "r/M/d"},
      // Letters inside quotes are text, not fields.
      {"dd.MM.yy 'yy'", "dd.MM.y 'yy'"},
      {"'it''s' yy", "'it''s' y"},
      {"HH:mm", "HH:mm"},
      {"", ""},
      {"'unclosed yy", "'unclosed yy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(patternWithWholeYears(c.pattern), c.result);
  }
}

}  // namespace
}  // namespace quillon
