/*
 * Checks how an instant becomes a short time, alone or behind its date, and how a date pattern is
 * rewritten for another hour clock. A region carries the locale, the zone and the clock, and the
 * last argument picks the route: left out or set to the loaded ICU it gives the locale's forms,
 * while a null pointer gives a plain form made without ICU. Texts are compared whole, so spaces
 * and leading zeros count.
 */
#include "util/date_format.h"

#include <gtest/gtest.h>

#include "support/scoped_environment.h"
#include "util/icu_library.h"

namespace quillon {
namespace {

// An hour past noon tells the clocks apart, 19:14 against 7:14 PM; the single-digit morning hour
// shows whether a leading zero is there, 9:05 against 09:05.
const Instant kEvening = Instant::fromUnixSeconds(1797448440);  // 2026-12-16T19:14:00Z
const Instant kMorning = Instant::fromUnixSeconds(1797411900);  // 2026-12-16T09:05:00Z

TEST(ShortTime, RendersTheLocalesOwnForms) {
  const struct {
    const char* locale;
    const char* time;
    const char* dateTime;
  } cases[] = {
      {"en_US", "7:14\u202FPM", "12/16/26, 7:14\u202FPM"},
      {"de_DE", "19:14", "16.12.26, 19:14"},
      {"en_GB", "19:14", "16/12/2026, 19:14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(shortTime(kEvening, {c.locale, "UTC"}), c.time);
    EXPECT_EQ(shortDateTime(kEvening, {c.locale, "UTC"}), c.dateTime);
  }
}

// The clock changes the time alone, and the date keeps the locale's form: de_DE on twelve hours
// still writes 16.12.26. Twenty-four hours add no leading zero to the en_US hour, so the morning
// reads 9:05.
TEST(ShortTime, FollowsTheUsersClockOverTheLocales) {
  const struct {
    const char* locale;
    HourClock clock;
    Instant at;
    const char* time;
    const char* dateTime;
  } cases[] = {
      {"en_US", HourClock::twentyFourHour, kEvening, "19:14", "12/16/26, 19:14"},
      {"en_US", HourClock::twentyFourHour, kMorning, "9:05", "12/16/26, 9:05"},
      {"en_US", HourClock::twelveHour, kEvening, "7:14\u202FPM", "12/16/26, 7:14\u202FPM"},
      {"de_DE", HourClock::twelveHour, kEvening, "7:14\u202FPM", "16.12.26, 7:14\u202FPM"},
      {"de_DE", HourClock::twelveHour, kMorning, "9:05\u202FAM", "16.12.26, 9:05\u202FAM"},
      {"de_DE", HourClock::twentyFourHour, kEvening, "19:14", "16.12.26, 19:14"},
      {"de_DE", HourClock::locale, kMorning, "09:05", "16.12.26, 09:05"},
      // The day period before the hour goes with its space.
      {"ko_KR", HourClock::twentyFourHour, kEvening, "19:14", "26. 12. 16. 19:14"},
      // The locale's own 12-hour form: day period first, hours 0-11.
      {"ja_JP", HourClock::twelveHour, kEvening, "\u5348\u5F8C7:14", "2026/12/16 \u5348\u5F8C7:14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.time);
    const Region region{c.locale, "UTC", "", c.clock};
    EXPECT_EQ(shortTime(c.at, region), c.time);
    EXPECT_EQ(shortDateTime(c.at, region), c.dateTime);
  }
}

TEST(ShortTime, GoesThroughTheLoadedIcu) {
  const IcuFunctions* icu = loadedIcu();
  // This must stop the test, since a null pointer would ask for the plain form below. The message
  // is built on failure alone, when the library has an error to describe.
  ASSERT_NE(icu, nullptr) << icuLibrary().error().description;
  const Region region{"de_DE", "Europe/Berlin", "", HourClock::twelveHour};
  EXPECT_EQ(shortTime(kEvening, region, icu), shortTime(kEvening, region));
  EXPECT_EQ(shortDateTime(kEvening, region, icu), shortDateTime(kEvening, region));
  // Equal results could share a mistake, so one is pinned: 19:14 UTC is 20:14 in Berlin in
  // December, hence 8:14 PM.
  EXPECT_EQ(shortTime(kEvening, region, icu), "8:14\u202FPM");
}

// The locale is de_DE throughout, yet the date is written year first and AM or PM follows an
// ordinary space. On twelve hours, midnight's hour 0 must read 12.
TEST(ShortTime, WithoutIcuShowsThePlainWallTime) {
  const struct {
    const char* zone;
    HourClock clock;
    Instant at;
    const char* time;
    const char* dateTime;
  } cases[] = {
      {"UTC", HourClock::locale, kEvening, "19:14", "2026-12-16 19:14"},
      {"Etc/UTC", HourClock::twentyFourHour, kMorning, "09:05", "2026-12-16 09:05"},
      {"UTC", HourClock::twelveHour, kEvening, "7:14 PM", "2026-12-16 7:14 PM"},
      {"UTC", HourClock::twelveHour, kMorning, "9:05 AM", "2026-12-16 9:05 AM"},
      {"UTC", HourClock::twelveHour, Instant::fromUnixSeconds(1797379200), "12:00 AM", "2026-12-16 12:00 AM"},
      // Only ICU knows named zones: the time is shown in UTC, and says so.
      {"Asia/Tokyo", HourClock::locale, kEvening, "19:14 UTC", "2026-12-16 19:14 UTC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.time);
    const Region region{"de_DE", c.zone, "", c.clock};
    EXPECT_EQ(shortTime(c.at, region, nullptr), c.time);
    EXPECT_EQ(shortDateTime(c.at, region, nullptr), c.dateTime);
  }
}

TEST(ShortTime, WithoutIcuFollowsTheSystemsZone) {
  const struct {
    const char* zone;
    const char* dateTime;
  } cases[] = {{"Europe/Berlin", "2026-12-16 20:14"}, {"Asia/Tokyo", "2026-12-17 04:14"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    const testing_support::ScopedEnvironment zone("TZ", c.zone);
    EXPECT_EQ(shortDateTime(kEvening, {"en_US", ""}, nullptr), c.dateTime);
  }
}

// The system's zone as the calendar reckons it, at each call: ICU's own
// default zone would stay the first one read for the life of the process.
TEST(ShortTime, FollowsAChangeOfTheSystemsZone) {
  // TZ changes between rounds of one process, so a zone kept from Berlin would fail at Tokyo.
  // Kolkata adds a half-hour offset: 19:14 plus 5:30 is 00:44 the next day.
  const struct {
    const char* zone;
    const char* dateTime;
  } cases[] = {{"Europe/Berlin", "16.12.26, 20:14"}, {"Asia/Tokyo", "17.12.26, 04:14"},
               {"America/New_York", "16.12.26, 14:14"}, {"Asia/Kolkata", "17.12.26, 00:44"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    const testing_support::ScopedEnvironment zone("TZ", c.zone);
    EXPECT_EQ(shortDateTime(kEvening, {"de_DE", ""}), c.dateTime);
  }
}

// Going to twenty-four hours, h or K becomes H at the same width, so hh gives HH, and the day
// period leaves together with the space that set it apart.
TEST(PatternOnClock, ChangesOnlyTheHourAndTheDayPeriod) {
  const struct {
    const char* pattern;
    HourClock clock;
    // The model for going to twelve hours: it supplies the hour letter and the day period's side
    // and spacing. With "h:mm a", HH:mm:ss becomes h:mm:ss a, the period following the last time
    // field; with "aK:mm" it stands before the hour.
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
