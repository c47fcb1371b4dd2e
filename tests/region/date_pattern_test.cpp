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

}  // namespace
}  // namespace quillon
