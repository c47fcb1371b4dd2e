#include "util/calendar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/scoped_environment.h"
#include "util/iso8601.h"

namespace quillon {
namespace {

using SystemTimeZone = testing_support::ScopedEnvironment;

Instant at(const char* text) { return parseIso8601(text).value(); }

std::string text(std::optional<Instant> instant) {
  return instant ? iso8601Text(*instant).value_or("unwritable") : "nothing";
}

// Each zone once through the C library (the system's zone, set by TZ) and
// once from ICU's data (named), so both sources meet the same rules.
struct Source {
  const char* name;
  bool system;
};
constexpr Source kSources[] = {{"the system's zone", true}, {"a named zone", false}};

class CalendarSources : public testing::TestWithParam<Source> {
 protected:
  Calendar calendar(const char* zone) {
    if (!GetParam().system) return Calendar::forZone(zone).value();
    zone_.emplace("TZ", zone);
    return Calendar::current();
  }

 private:
  std::optional<SystemTimeZone> zone_;
};

INSTANTIATE_TEST_SUITE_P(Both, CalendarSources, testing::ValuesIn(kSources),
                         [](const auto& source) { return source.param.system ? "System" : "Named"; });

// A wall time inside a gap gives the first instant after it; a repeated one
// its first occurrence; the strict reader refuses a skipped wall time.
TEST_P(CalendarSources, ResolvesGapsAndRepeatsByTheRules) {
  const struct {
    const char* zone;
    const char* day;
    int hour;
    int minute;
    const char* expected;
  } cases[] = {
      {"America/New_York", "2026-03-08T12:00:00Z", 2, 30, "2026-03-08T07:00:00Z"},  // spring gap
      {"America/New_York", "2026-11-01T12:00:00Z", 1, 30, "2026-11-01T05:30:00Z"},  // autumn repeat, EDT
      {"America/New_York", "2026-11-01T12:00:00Z", 2, 0, "2026-11-01T07:00:00Z"},   // just after the repeat
      {"Europe/Berlin", "2026-03-29T12:00:00Z", 2, 0, "2026-03-29T01:00:00Z"},
      {"Australia/Lord_Howe", "2026-10-04T00:00:00Z", 2, 15, "2026-10-03T15:30:00Z"},  // half-hour gap
      {"Australia/Lord_Howe", "2026-04-05T00:00:00Z", 1, 45, "2026-04-04T14:45:00Z"},  // half-hour repeat
      {"America/Sao_Paulo", "2018-11-04T12:00:00Z", 0, 0, "2018-11-04T03:00:00Z"},     // midnight skipped
      {"Pacific/Apia", "2011-12-29T12:00:00Z", 23, 0, "2011-12-30T09:00:00Z"},         // before the lost day
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.day);
    const Calendar calendar = this->calendar(c.zone);
    EXPECT_EQ(text(calendar.settingTime(at(c.day), c.hour, c.minute)), c.expected);
  }

  const Calendar newYork = calendar("America/New_York");
  EXPECT_FALSE(newYork.strictGregorian({2026, 3, 8, 2, 30, 0}));
  EXPECT_EQ(text(newYork.strictGregorian({2026, 3, 8, 3, 0, 0})), "2026-03-08T07:00:00Z");
  EXPECT_EQ(text(newYork.strictGregorian({2026, 11, 1, 1, 30, 15})), "2026-11-01T05:30:15Z");
  EXPECT_FALSE(newYork.strictGregorian({2026, 2, 29, 12, 0, 0}));
  EXPECT_FALSE(newYork.strictGregorian({0, 1, 1, 0, 0, 0}));
}

TEST_P(CalendarSources, CountsDaysOnTheWallClock) {
  const Calendar apia = calendar("Pacific/Apia");
  // Samoa skipped 30 December 2011: noon of that day falls into the gap and
  // gives the first instant after it; two days on is noon of the 31st.
  EXPECT_EQ(text(apia.addingDays(at("2011-12-29T22:00:00Z"), 1)), "2011-12-30T10:00:00Z");
  EXPECT_EQ(text(apia.addingDays(at("2011-12-29T22:00:00Z"), 2)), "2011-12-30T22:00:00Z");
  EXPECT_EQ(text(apia.startOfDay(at("2011-12-30T12:00:00Z"))), "2011-12-30T10:00:00Z");
  EXPECT_EQ(apia.weekday(at("2011-12-30T10:00:00Z")), 7);  // Saturday the 31st

  const Calendar saoPaulo = calendar("America/Sao_Paulo");
  EXPECT_EQ(text(saoPaulo.startOfDay(at("2018-11-04T15:00:00Z"))), "2018-11-04T03:00:00Z");
  EXPECT_EQ(text(saoPaulo.addingDays(at("2018-11-03T03:30:00Z"), 1)), "2018-11-04T03:00:00Z");

  const Calendar newYork = calendar("America/New_York");
  // A wall time kept across the change, the fraction of a second with it.
  const auto next = newYork.addingDays(at("2026-03-07T14:00:00Z") + 0.25, 1);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->unixSeconds(), at("2026-03-08T13:00:00Z").unixSeconds() + 0.25);
  EXPECT_EQ(text(newYork.addingDays(at("2026-03-08T13:00:00Z"), -1)), "2026-03-07T14:00:00Z");
  EXPECT_EQ(newYork.hour(at("2026-11-01T06:30:00Z")), 1);
  EXPECT_EQ(newYork.minute(at("2026-11-01T06:30:00Z")), 30);
  EXPECT_EQ(newYork.weekday(at("1969-12-31T23:00:00Z")), 4);  // Wednesday, before the epoch
  EXPECT_FALSE(newYork.addingDays(at("2026-03-07T14:00:00Z"), 1'000'000'000'000));
  EXPECT_FALSE(newYork.startOfDay(Instant::fromUnixSeconds(1e300)));
}

// Where the system's tz database and ICU's data hold the same rules, the two
// sources give the same answer to every operation, hour by hour through
// years with changes of every kind.
TEST(CalendarSourcesAgree, HourByHourThroughChangingYears) {
  const struct {
    const char* zone;
    int year;
  } cases[] = {{"America/New_York", 2026}, {"Europe/Berlin", 2026},    {"Australia/Lord_Howe", 2026},
               {"Pacific/Chatham", 2026},  {"America/Sao_Paulo", 2018}, {"Pacific/Apia", 2011}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    const SystemTimeZone zone("TZ", c.zone);
    const Calendar system = Calendar::current();
    const Calendar named = Calendar::forZone(c.zone).value();
    EXPECT_EQ(system.timeZoneId(), c.zone);
    EXPECT_EQ(named.timeZoneId(), c.zone);
    const Instant start = at((std::to_string(c.year) + "-01-01T00:00:00Z").c_str());
    int differences = 0;
    for (int hour = 0; hour < 366 * 24 && differences < 5; ++hour) {
      const Instant instant = start + hour * 3600.0 + 45 * 60;
      const int minute = hour * 7 % 60;
      const bool same = system.weekday(instant) == named.weekday(instant) &&
                        system.hour(instant) == named.hour(instant) &&
                        system.minute(instant) == named.minute(instant) &&
                        system.startOfDay(instant) == named.startOfDay(instant) &&
                        system.settingTime(instant, hour % 24, minute) == named.settingTime(instant, hour % 24, minute) &&
                        system.addingDays(instant, 1) == named.addingDays(instant, 1) &&
                        system.addingDays(instant, -1) == named.addingDays(instant, -1) &&
                        system.strictGregorian({c.year, 1 + hour / 744, 1 + hour / 24 % 31, hour % 24, minute, 0}) ==
                            named.strictGregorian({c.year, 1 + hour / 744, 1 + hour / 24 % 31, hour % 24, minute, 0});
      if (!same) {
        ++differences;
        ADD_FAILURE() << "at " << text(instant);
      }
    }
  }
}

TEST(Calendar, NamesTheSystemZoneAsTzOrTheLinkOfEtcLocaltimeDoes) {
  {
    const SystemTimeZone zone("TZ", ":Europe/Berlin");
    EXPECT_EQ(Calendar::current().timeZoneId(), "Europe/Berlin");
  }
  {
    const SystemTimeZone zone("TZ", "/usr/share/zoneinfo/Asia/Tokyo");
    EXPECT_EQ(Calendar::current().timeZoneId(), "Asia/Tokyo");
  }
  EXPECT_FALSE(Calendar::forZone("Mars/Olympus_Mons"));
}

}  // namespace
}  // namespace quillon
