/*
 * Checks iso8601Text, which writes an Instant as UTC text, and parseIso8601, which reads it back.
 * Both keep to years 1 to 9999 and answer with an empty optional outside them.
 */
#include "util/iso8601.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// The fraction is dropped downwards, not towards zero: -0.5 belongs to the second that starts at
// -1, hence 23:59:59 of the day before.
TEST(Iso8601, WritesUtcWithWholeSecondsDroppingTheFraction) {
  EXPECT_EQ(iso8601Text(Instant::fromUnixSeconds(0)), "1970-01-01T00:00:00Z");
  EXPECT_EQ(iso8601Text(Instant::fromUnixSeconds(1781623999.999)), "2026-06-16T15:33:19Z");
  EXPECT_EQ(iso8601Text(Instant::fromUnixSeconds(-0.5)), "1969-12-31T23:59:59Z");
  EXPECT_EQ(iso8601Text(Instant::fromUnixSeconds(951782400)), "2000-02-29T00:00:00Z");
}

// 253402300800 is the first second of year 10000, one past the last that four digits can hold.
TEST(Iso8601, RefusesInstantsTheFormCannotHold) {
  EXPECT_EQ(iso8601Text(Instant::fromUnixSeconds(1e300)), std::nullopt);
  EXPECT_EQ(iso8601Text(Instant::fromUnixSeconds(253402300800.0)), std::nullopt);
  EXPECT_EQ(iso8601Text(Instant::fromUnixSeconds(253402300799.0)), "9999-12-31T23:59:59Z");
}

TEST(Iso8601, ReadsTheFormAndNumericOffsets) {
  // An offset is subtracted to reach UTC: 16:14 at +01:00 and 10:44 at -0430 are both 15:14, so
  // three rows share 1797434040.
  const struct {
    const char* text;
    std::optional<double> seconds;
  } cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2026-12-16T15:14:00Z", 1797434040},
      {"2026-12-16T16:14:00+01:00", 1797434040},
      {"2026-12-16T10:44:00-0430", 1797434040},
      {"2024-02-29T00:00:00Z", 1709164800},
      {"2026-12-16T15:14:00.5Z", std::nullopt},
      {"2026-12-16T15:14:00", std::nullopt},
      {"2026-12-16t15:14:00Z", std::nullopt},
      {"2026-13-01T00:00:00Z", std::nullopt},
      {"2025-02-29T00:00:00Z", std::nullopt},
      {"2026-12-16T24:00:00Z", std::nullopt},
      {"2026-12-16T23:60:00Z", std::nullopt},
      {"2026-12-16T23:59:60Z", std::nullopt},
      {"2026-12-16 15:14:00Z", std::nullopt},
      {"0000-01-01T00:00:00Z", std::nullopt},
      // Only instants that can be written back: no offset may leave the years 1-9999.
      {"0001-01-01T00:00:00+00:01", std::nullopt},
      {"0001-01-01T00:00:00-00:01", -62135596740},
      {"9999-12-31T23:59:59-00:01", std::nullopt},
      {"9999-12-31T23:59:59+00:01", 253402300739},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parseIso8601(c.text);
    ASSERT_EQ(parsed.has_value(), c.seconds.has_value());
    if (parsed) {
      EXPECT_EQ(parsed->unixSeconds(), *c.seconds);
    }
  }
}

TEST(Iso8601, RoundTripsAcrossTheWholeRange) {
  // The step is seven mean Gregorian years, 220898664 seconds, plus 3671, so the time of day
  // shifts from one sample to the next.
  for (double seconds = -62135596800.0; seconds < 253402300800.0; seconds += 86400.0 * 365.2425 * 7 + 3671) {
    const auto text = iso8601Text(Instant::fromUnixSeconds(seconds));
    ASSERT_TRUE(text);
    EXPECT_EQ(parseIso8601(*text), Instant::fromUnixSeconds(seconds)) << *text;
  }
}

}  // namespace
}  // namespace quillon
