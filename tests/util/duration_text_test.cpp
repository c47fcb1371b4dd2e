/*
 * Checks both directions of duration text: strict parsing of compact input into seconds, where a
 * refusal is an empty optional, and wording of seconds by way of a list of parts.
 */
#include "util/duration_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillon {
namespace {

TEST(DurationText, ParsesWholeNumbersWithUnits) {
  // The upper bound is 366 days, itself accepted, whatever the unit: that is 8784 hours, so 8785h
  // is refused. Zero is refused as well.
  const struct {
    const char* text;
    std::optional<double> seconds;
  } cases[] = {
      {"30m", 1800},
      {"2h", 7200},
      {"1d", 86400},
      {"1h30m", 5400},
      {"1d12h", 129600},
      {"366d", 366 * 86400.0},
      {"367d", std::nullopt},
      {"8785h", std::nullopt},
      {"0m", std::nullopt},
      {"", std::nullopt},
      {"30", std::nullopt},
      {"m", std::nullopt},
      {"2H", std::nullopt},
      {"-1h", std::nullopt},
      {"1.5h", std::nullopt},
      {" 2h", std::nullopt},
      {"2h ", std::nullopt},
      {"1w", std::nullopt},
      {"9999999999m", std::nullopt},
      {"999999999d", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseDuration(c.text), c.seconds);
  }
}

TEST(DurationText, ShowsTheTwoLargestUnitsThatFollowEachOther) {
  // The second unit must be the next one down: 3 days and 1 minute has no hours, so the minute is
  // dropped. The text for 1e300 is that of 1e17 seconds.
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      // A span that took time, if less than a minute, never reads as none.
      {0, "under a minute"},
      {30.25, "under a minute"},
      {59.9, "under a minute"},
      {-600, "under a minute"},
      {60.5, "1 minute"},
      {45 * 60, "45 minutes"},
      {3600 + 60, "1 hour 1 minute"},
      {2 * 3600 + 5 * 60 + 59, "2 hours 5 minutes"},
      {3 * 3600, "3 hours"},
      // One rule for spans and ages: a day is a day, not 24 hours.
      {24 * 3600, "1 day"},
      {47 * 3600 + 59 * 60, "1 day 23 hours"},
      {3 * 86400 + 4 * 3600 + 60, "3 days 4 hours"},
      {3 * 86400 + 60, "3 days"},
      {8 * 86400, "8 days"},
      {1e300, "1157407407407 days 9 hours"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(durationText(durationParts(c.seconds)), c.text);
  }
  // Compares the parts themselves: 26 hours split into 1 day and 2 hours, and the 59 seconds
  // vanish.
  const std::vector<DurationPart> dayAndHour = {{1, TimeUnit::day}, {2, TimeUnit::hour}};
  EXPECT_EQ(durationParts(26 * 3600 + 59), dayAndHour);
}

}  // namespace
}  // namespace quillon
