#include "region/renderings.h"

#include <gtest/gtest.h>

#include <string>

#include "support/platform_halves.h"
#include "support/scoped_environment.h"

namespace quillon {
namespace {

const Instant kEvening = Instant::fromUnixSeconds(1797448440);  // 2026-12-16T19:14:00Z
const Instant kMorning = Instant::fromUnixSeconds(1797411900);  // 2026-12-16T09:05:00Z

TEST(ShortTime, RendersTheLocalesOwnForms) {
  const struct {
    const char* locale;
    const char* time;
    const char* dateTime;
  } cases[] = {
      {"en_US", "7:14\u202FPM", "12/16/2026, 7:14\u202FPM"},
      {"de_DE", "19:14", "16.12.2026, 19:14"},
      {"en_GB", "19:14", "16/12/2026, 19:14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const Renderings renderings(Region{c.locale, "UTC"});
    EXPECT_EQ(renderings.shortTime(kEvening), c.time);
    EXPECT_EQ(renderings.shortDateTime(kEvening), c.dateTime);
  }
}

// The short date's year is whole in every locale: two digits would show
// the last day of 9999 as "12/31/99" and the first of 2000 as "1/1/00",
// read as a day of another century. The instants carry fractions of a
// second, as the clock gives them; a rendering shows the minute they fall
// in.
TEST(ShortDateTime, ShowsTheWholeYear) {
  const Instant lastOf9999 = Instant::fromUnixSeconds(253402300799.75);  // 9999-12-31T23:59:59.75Z
  const Instant firstOf2000 = Instant::fromUnixSeconds(946684830.5);     // 2000-01-01T00:00:30.5Z
  const Instant lastOf1999 = Instant::fromUnixSeconds(946684799.999);    // 1999-12-31T23:59:59.999Z
  const struct {
    const char* locale;
    Instant at;
    const char* dateTime;
  } cases[] = {
      {"en_US", lastOf9999, "12/31/9999, 11:59\u202FPM"},
      {"en_US", firstOf2000, "1/1/2000, 12:00\u202FAM"},
      {"en_US", lastOf1999, "12/31/1999, 11:59\u202FPM"},
      {"en_US", kEvening + 0.999, "12/16/2026, 7:14\u202FPM"},
      {"de_DE", lastOf9999, "31.12.9999, 23:59"},
      {"de_DE", firstOf2000, "01.01.2000, 00:00"},
      {"fr_FR", lastOf9999, "31/12/9999 23:59"},
      {"fr_FR", firstOf2000, "01/01/2000 00:00"},
      {"ja_JP", lastOf9999, "9999/12/31 23:59"},
      {"ja_JP", firstOf2000, "2000/01/01 0:00"},
      {"ko_KR", firstOf2000, "2000. 1. 1. \uC624\uC804 12:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.dateTime);
    EXPECT_EQ(Renderings(Region{c.locale, "UTC"}).shortDateTime(c.at), c.dateTime);
  }
  // The plain form writes the whole year too.
  EXPECT_EQ(Renderings::plain(Region{"en_US", "UTC"}).shortDateTime(lastOf9999), "9999-12-31 23:59");
}

TEST(ShortTime, FollowsTheUsersClockOverTheLocales) {
  const struct {
    const char* locale;
    HourClock clock;
    Instant at;
    const char* time;
    const char* dateTime;
  } cases[] = {
      {"en_US", HourClock::twentyFourHour, kEvening, "19:14", "12/16/2026, 19:14"},
      {"en_US", HourClock::twentyFourHour, kMorning, "9:05", "12/16/2026, 9:05"},
      {"en_US", HourClock::twelveHour, kEvening, "7:14\u202FPM", "12/16/2026, 7:14\u202FPM"},
      {"de_DE", HourClock::twelveHour, kEvening, "7:14\u202FPM", "16.12.2026, 7:14\u202FPM"},
      {"de_DE", HourClock::twelveHour, kMorning, "9:05\u202FAM", "16.12.2026, 9:05\u202FAM"},
      {"de_DE", HourClock::twentyFourHour, kEvening, "19:14", "16.12.2026, 19:14"},
      {"de_DE", HourClock::locale, kMorning, "09:05", "16.12.2026, 09:05"},
      // The day period before the hour goes with its space.
      {"ko_KR", HourClock::twentyFourHour, kEvening, "19:14", "2026. 12. 16. 19:14"},
      // The locale's own 12-hour form: day period first, hours 0-11.
      {"ja_JP", HourClock::twelveHour, kEvening, "\u5348\u5F8C7:14", "2026/12/16 \u5348\u5F8C7:14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.time);
    const Renderings renderings(Region{c.locale, "UTC", "", c.clock});
    EXPECT_EQ(renderings.shortTime(c.at), c.time);
    EXPECT_EQ(renderings.shortDateTime(c.at), c.dateTime);
  }
}

TEST(ShortTime, ShowsANamedZonesWallTimeOnTheRegionsClock) {
  const Renderings renderings(Region{"de_DE", "Europe/Berlin", "", HourClock::twelveHour});
  EXPECT_EQ(renderings.shortTime(kEvening), "8:14\u202FPM");
  EXPECT_EQ(renderings.shortDateTime(kEvening), "16.12.2026, 8:14\u202FPM");
}

// A named zone's offsets come from the zone data the calendar reckons with,
// whatever the platform's formatters know of zones (ICU's copy of the zones
// is as old as its release: it kept Mexico City's summer time after 2022),
// the same names are read on every platform (Core Foundation alone takes
// "GMT+05" but not "GMT+5"), and a zone that cannot be had is shown in UTC
// with "UTC" after it, never as GMT without a word.
TEST(ShortTime, ShowsNamedZonesAtTheCalendarsOffsetsAndSaysWhenOneIsMissing) {
  const Instant summer = Instant::fromUnixSeconds(1782933240);  // 2026-07-01T19:14:00Z
  const struct {
    const char* zone;
    Instant at;
    const char* dateTime;
  } cases[] = {
      {"America/Mexico_City", summer, "01.07.2026, 13:14"},
      {"Africa/Cairo", summer, "01.07.2026, 22:14"},
      {"GMT+05:30", kEvening, "17.12.2026, 00:44"},
      {"GMT+5", kEvening, "17.12.2026, 00:14"},
      {"GMT-0330", kEvening, "16.12.2026, 15:44"},
      {"Etc/GMT+5", kEvening, "16.12.2026, 14:14"},
      {"Mars/Olympus_Mons", kEvening, "16.12.2026, 19:14 UTC"},
      {"GMT+5:3", kEvening, "16.12.2026, 19:14 UTC"},
      {"../../../etc/localtime", kEvening, "16.12.2026, 19:14 UTC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    EXPECT_EQ(Renderings(Region{"de_DE", c.zone}).shortDateTime(c.at), c.dateTime);
  }
}

// A time of day alone shows what the clock shows, whatever the zone.
TEST(TimeOfDay, RendersTheClocksTimeInTheLocalesForm) {
  const struct {
    Region region;
    int hour;
    int minute;
    const char* text;
  } cases[] = {
      {{"en_US", "America/New_York"}, 12, 30, "12:30\u202FPM"},
      {{"en_US", ""}, 0, 5, "12:05\u202FAM"},
      {{"de_DE", "Asia/Tokyo"}, 9, 0, "09:00"},
      {{"de_DE", "", "", HourClock::twelveHour}, 23, 59, "11:59\u202FPM"},
      {{"en_US", "Asia/Tokyo", "", HourClock::twentyFourHour}, 18, 0, "18:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Renderings(c.region).timeOfDay(c.hour, c.minute), c.text);
  }
  EXPECT_EQ(Renderings::plain(Region{"en_US", "Asia/Tokyo", "", HourClock::twelveHour}).timeOfDay(18, 0), "6:00 PM");
  EXPECT_EQ(Renderings::plain(Region{"en_US", "Asia/Tokyo"}).timeOfDay(18, 0), "18:00");
}

// A span always stands in an English sentence ("in …", "… ago", "more
// than … old"), so it is English in every locale: the locale's units made
// "in 3 j et 4 h" in French and "more than 12 Std. old" in German.
TEST(Duration, IsPlainEnglishInEveryLocale) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {2 * 3600 + 5 * 60 + 59.5, "2 hours 5 minutes"},
      {3 * 86400 + 4 * 3600 + 0.25, "3 days 4 hours"},
      {86400 + 3600, "1 day 1 hour"},
      {30.5, "under a minute"},
  };
  for (const char* locale : {"en_US", "de_DE", "fr_FR", "ja_JP"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(locale) + " " + c.text);
      EXPECT_EQ(Renderings(Region{locale, "UTC"}).duration(c.seconds), c.text);
      EXPECT_EQ(Renderings::plain(Region{locale, "UTC"}).duration(c.seconds), c.text);
    }
  }
}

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
      // A named zone at its own offset, from the zone data the calendar
      // reads; one that cannot be had in UTC, and the text says so.
      {"Asia/Tokyo", HourClock::locale, kEvening, "04:14", "2026-12-17 04:14"},
      {"GMT+05:30", HourClock::locale, kEvening, "00:44", "2026-12-17 00:44"},
      {"Mars/Olympus_Mons", HourClock::locale, kEvening, "19:14 UTC", "2026-12-16 19:14 UTC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.time);
    const Renderings renderings = Renderings::plain(Region{"de_DE", c.zone, "", c.clock});
    EXPECT_EQ(renderings.shortTime(c.at), c.time);
    EXPECT_EQ(renderings.shortDateTime(c.at), c.dateTime);
  }
}

// An empty answer is the platform's failure, never a text: Core Foundation
// has no locale for a name that is not UTF-8, and the Mac half then answers
// nothing, where the renderings take the plain forms. ICU reads such a name
// as far as it goes.
TEST(Renderings, TakeThePlainFormsWhereThePlatformFails) {
  const Region region{"de_DE\xff", "UTC"};
  const Renderings renderings(region);
  const Renderings plain = Renderings::plain(region);
  const struct {
    const char* name;
    std::string text;
    std::string plainText;
  } cases[] = {
      {"short time", renderings.shortTime(kEvening), plain.shortTime(kEvening)},
      {"short date and time", renderings.shortDateTime(kEvening), plain.shortDateTime(kEvening)},
      {"weekday, date and time", renderings.weekdayDateTime(kEvening), plain.weekdayDateTime(kEvening)},
      {"time of day", renderings.timeOfDay(7, 5), plain.timeOfDay(7, 5)},
      {"size", renderings.fileSize(1'500'000'000), plain.fileSize(1'500'000'000)},
      {"span of time", renderings.duration(2 * 3600 + 5 * 60), plain.duration(2 * 3600 + 5 * 60)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.text.empty());
    if (QUILLON_MACOS_HALVES) {
      EXPECT_EQ(c.text, c.plainText);
    } else {
      EXPECT_NE(c.text.front(), ' ');
    }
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
    EXPECT_EQ(Renderings::plain(Region{"en_US", ""}).shortDateTime(kEvening), c.dateTime);
  }
}

// The system's zone as the calendar reckons it, at each call: ICU's own
// default zone would stay the first one read for the life of the process.
TEST(ShortTime, FollowsAChangeOfTheSystemsZone) {
  const struct {
    const char* zone;
    const char* dateTime;
  } cases[] = {{"Europe/Berlin", "16.12.2026, 20:14"},
               {"Asia/Tokyo", "17.12.2026, 04:14"},
               {"America/New_York", "16.12.2026, 14:14"},
               {"Asia/Kolkata", "17.12.2026, 00:44"}};
  // One object for the whole run, as a program keeps it.
  const Renderings german(Region{"de_DE", ""});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    const testing_support::ScopedEnvironment zone("TZ", c.zone);
    EXPECT_EQ(german.shortDateTime(kEvening), c.dateTime);
  }
}

// A remembered rendering is as good as its key: whatever changes the text
// changes the key, and nothing else does.
TEST(DateTimeKey, ChangesWithEverythingThatChangesTheText) {
#if QUILLON_MACOS_HALVES
  GTEST_SKIP() << "The Mac's formatters follow the user's settings, which no key can hold";
#endif
  const testing_support::ScopedEnvironment zone("TZ", "Europe/Berlin");
  const Renderings german(Region{"de_DE", ""});
  const auto key = german.dateTimeKey(kEvening);
  ASSERT_TRUE(key);
  EXPECT_EQ(Renderings(Region{"de_DE", ""}).dateTimeKey(kEvening), key);
  EXPECT_EQ(german.dateTimeKey(kEvening + 0.5), key);
  // The number locale takes no part in a date.
  EXPECT_EQ(Renderings(Region{"de_DE", "", "fr_FR"}).dateTimeKey(kEvening), key);

  const struct {
    const char* name;
    Region region;
    Instant at;
  } changes[] = {
      {"another locale", {"de_AT", ""}, kEvening},
      {"another clock", {"de_DE", "", "", HourClock::twelveHour}, kEvening},
      {"another second", {"de_DE", ""}, kEvening + 1},
      {"another instant", {"de_DE", ""}, kMorning},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    const auto changed = Renderings(c.region).dateTimeKey(c.at);
    ASSERT_TRUE(changed);
    EXPECT_NE(changed, key);
  }
  {
    // The same zone name with another offset at that instant.
    const testing_support::ScopedEnvironment lisbon("TZ", "Europe/Lisbon");
    EXPECT_NE(german.dateTimeKey(kEvening), key);
  }
  {
    // Another zone name with the same offset gives the same text.
    const testing_support::ScopedEnvironment paris("TZ", "Europe/Paris");
    EXPECT_EQ(german.dateTimeKey(kEvening), key);
  }
}

TEST(DateTimeKey, IsAbsentWhereTheTextCannotBeKnownFromIt) {
  const struct {
    const char* name;
    Renderings renderings;
  } cases[] = {
      {"a named zone, whose offset the key does not hold", Renderings(Region{"de_DE", "Europe/Berlin"})},
      {"the platform's default locale", Renderings(Region{"", ""})},
      {"no platform formatters", Renderings::plain(Region{"de_DE", ""})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.renderings.dateTimeKey(kEvening), std::nullopt);
  }
}

}  // namespace
}  // namespace quillon
