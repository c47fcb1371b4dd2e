#include "util/calendar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/made_up_zone.h"
#include "support/scoped_environment.h"
#include "support/temporary_folder.h"
#include "util/civil_date.h"
#include "util/iso8601.h"

namespace quillon {
namespace {

using SystemTimeZone = testing_support::ScopedEnvironment;

Instant at(const char* text) { return parseIso8601(text).value(); }

std::string text(std::optional<Instant> instant) {
  return instant ? iso8601Text(*instant).value_or("unwritable") : "nothing";
}

// Each zone once through the C library (the system's zone, set by TZ) and
// once named (util/zone_offsets.h), so both sources meet the same rules.
struct Source {
  const char* name;
  bool system;
};
constexpr Source kSources[] = {{"the system's zone", true}, {"a named zone", false}};

class CalendarSources : public ::testing::TestWithParam<Source> {
 protected:
  Calendar calendar(const char* zone) {
    if (!GetParam().system) return Calendar::forZone(zone).value();
    zone_.emplace("TZ", zone);
    return Calendar::current();
  }

 private:
  std::optional<SystemTimeZone> zone_;
};

INSTANTIATE_TEST_SUITE_P(Both, CalendarSources, ::testing::ValuesIn(kSources),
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

// A named zone comes from the same tz database as the system's, so the two
// sources give the same answer to every operation, hour by hour through
// years with changes of every kind.
TEST(CalendarSourcesAgree, HourByHourThroughChangingYears) {
  const struct {
    const char* zone;
    int year;
  } cases[] = {{"America/New_York", 2026}, {"Europe/Berlin", 2026},     {"Australia/Lord_Howe", 2026},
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
      const bool same =
          system.weekday(instant) == named.weekday(instant) && system.hour(instant) == named.hour(instant) &&
          system.minute(instant) == named.minute(instant) && system.startOfDay(instant) == named.startOfDay(instant) &&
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

// A zone whose clocks go forward and back again within hours, as zic builds
// it from a source text, read through the C library (TZ set to the file) and
// the same history handed over as offsets. A calendar that looked at the
// offsets a day either side alone saw no change at all here.
TEST(CalendarHistories, AZoneThatChangesTwiceInOneNight) {
  // UTC until 02:00, an hour ahead until 05:00 on that clock (04:00 UTC),
  // then UTC again: 02:00-03:00 is skipped and 04:00-05:00 comes twice.
  const char* const source =
      "Zone Test/Twice 0:00 - ZERO 2030 Mar 1 2:00\n"
      "                1:00 - ONE 2030 Mar 1 5:00\n"
      "                0:00 - ZERO\n";
  const auto change = static_cast<std::int64_t>(at("2030-03-01T02:00:00Z").unixSeconds());
  const Calendar madeUp = testing::MadeUpZone::calendar(0, {{change, 3600}, {change + 7200, 0}});

  const testing::TemporaryFolder folder;
  folder.write("twice.zi", source);
  std::optional<Calendar> built;
  std::optional<SystemTimeZone> zone;
  for (const char* zic : {"/usr/sbin/zic", "/usr/bin/zic", "/sbin/zic"}) {
    if (!std::filesystem::exists(zic)) continue;
    const std::string command =
        std::string(zic) + " -d '" + folder.path().string() + "' '" + (folder.path() / "twice.zi").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    zone.emplace("TZ", (folder.path() / "Test/Twice").c_str());
    built = Calendar::current();
    break;
  }

  const struct {
    int hour;
    int minute;
    const char* expected;
    bool exists;
  } cases[] = {
      {1, 59, "2030-03-01T01:59:00Z", true},  {2, 0, "2030-03-01T02:00:00Z", false},  // skipped: the gap's end
      {2, 30, "2030-03-01T02:00:00Z", false}, {3, 0, "2030-03-01T02:00:00Z", true},
      {3, 30, "2030-03-01T02:30:00Z", true},  {4, 30, "2030-03-01T03:30:00Z", true},  // twice: the first
      {5, 0, "2030-03-01T05:00:00Z", true},   {23, 0, "2030-03-01T23:00:00Z", true},
  };
  std::vector<const Calendar*> calendars{&madeUp};
  if (built) calendars.push_back(&*built);
  for (const Calendar* calendar : calendars) {
    SCOPED_TRACE(calendar == &madeUp ? "offsets" : "zic and the C library");
    const Instant noon = at("2030-03-01T12:00:00Z");
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
      EXPECT_EQ(text(calendar->settingTime(noon, c.hour, c.minute)), c.expected);
      EXPECT_EQ(text(calendar->strictGregorian({2030, 3, 1, c.hour, c.minute, 0})), c.exists ? c.expected : "nothing");
    }
    EXPECT_EQ(text(calendar->startOfDay(noon)), "2030-03-01T00:00:00Z");
    EXPECT_EQ(text(calendar->addingDays(at("2030-02-28T02:30:00Z"), 1)), "2030-03-01T02:00:00Z");
    EXPECT_EQ(text(calendar->addingDays(at("2030-03-02T04:30:00Z"), -1)), "2030-03-01T03:30:00Z");
    EXPECT_EQ(calendar->hour(at("2030-03-01T03:30:00Z")), 4);
    EXPECT_EQ(calendar->hour(at("2030-03-01T04:30:00Z")), 4);
  }
  if (!built) GTEST_SKIP() << "no zic here: only the offsets were checked";
}

// Histories of the test's own making within the bound the calendar states
// (offsets under a day either way, each held an hour or more), against a
// walk over every minute: a wall time resolves to the first minute that shows
// it, else, inside a gap, to the first minute whose clock is past it.
TEST(CalendarHistories, ResolveEveryWallTimeAsAMinuteByMinuteWalkDoes) {
  std::mt19937_64 random(20261217);
  const auto base = static_cast<std::int64_t>(at("2030-06-01T00:00:00Z").unixSeconds());
  for (int history = 0; history < 24; ++history) {
    SCOPED_TRACE("history " + std::to_string(history));
    // Even histories change wildly (up to a day either way, held an hour to
    // two days), odd ones as daylight saving does (an hour or so, held one
    // to six hours, which real zones never come near).
    const bool wild = history % 2 == 0;
    std::uniform_int_distribution<std::int64_t> offsetMinutes(wild ? -1439 : -90, wild ? 1439 : 90);
    std::uniform_int_distribution<std::int64_t> holdMinutes(60, wild ? 2880 : 360);
    const std::int64_t initial = offsetMinutes(random) * 60;
    testing::MadeUpZone::Changes changes;
    for (std::int64_t change = base - 6 * kSecondsPerDay; change < base + 6 * kSecondsPerDay;) {
      change += holdMinutes(random) * 60;
      changes.push_back({change, offsetMinutes(random) * 60});
    }
    const testing::MadeUpZone zone(initial, changes);
    const Calendar calendar = testing::MadeUpZone::calendar(initial, changes);

    // The model: each minute's wall clock, the first minute showing each wall
    // time, the highest wall time shown so far, and a minute of each day.
    std::vector<std::int64_t> minutes;
    std::vector<std::int64_t> highest;
    std::map<std::int64_t, std::int64_t> firstShowing;
    std::map<std::int64_t, std::int64_t> dayShownAt;
    for (std::int64_t t = base - 8 * kSecondsPerDay; t <= base + 8 * kSecondsPerDay; t += 60) {
      const std::int64_t wall = t + *zone.offset(t);
      minutes.push_back(t);
      highest.push_back(highest.empty() ? wall : std::max(highest.back(), wall));
      firstShowing.try_emplace(wall, t);
      dayShownAt.try_emplace(splitDays(wall).day, t);
    }
    const auto resolved = [&](std::int64_t wall) -> std::optional<Instant> {
      if (const auto shown = firstShowing.find(wall); shown != firstShowing.end()) {
        return Instant::fromUnixSeconds(static_cast<double>(shown->second));
      }
      const auto past = std::lower_bound(highest.begin(), highest.end(), wall);
      return Instant::fromUnixSeconds(static_cast<double>(minutes[static_cast<std::size_t>(past - highest.begin())]));
    };

    for (std::int64_t wall = base - 4 * kSecondsPerDay; wall < base + 4 * kSecondsPerDay; wall += 7 * 60) {
      const DayAndSecond split = splitDays(wall);
      const CivilDate date = civilFromDays(split.day);
      const int hour = static_cast<int>(split.second / 3600);
      const int minute = static_cast<int>(split.second / 60 % 60);
      SCOPED_TRACE("wall time " + text(Instant::fromUnixSeconds(static_cast<double>(wall))));
      const auto shown = firstShowing.find(wall);
      const auto strict = calendar.strictGregorian(
          {static_cast<int>(date.year), static_cast<int>(date.month), static_cast<int>(date.day), hour, minute, 0});
      ASSERT_EQ(text(strict), shown == firstShowing.end() ? "nothing" : text(resolved(wall)));
      if (const auto day = dayShownAt.find(split.day); day != dayShownAt.end()) {
        const Instant onDay = Instant::fromUnixSeconds(static_cast<double>(day->second));
        ASSERT_EQ(text(calendar.settingTime(onDay, hour, minute)), text(resolved(wall)));
        const std::int64_t dayLater = day->second + *zone.offset(day->second) + kSecondsPerDay;
        ASSERT_EQ(text(calendar.addingDays(onDay, 1)), text(resolved(dayLater)));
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
