// Checks the run-time functions against a brute-force model of the same
// rules. The model never sets a wall time on a calendar: it walks the whole
// minutes of the real time line, asks the zone for each minute's offset and
// reads the local date and time off that. A slot "day D at hh:mm" is then
// the first minute of D whose wall clock shows hh:mm or later, which is the
// same as the first occurrence of a repeated time and the first instant after
// a gap. Reference instants cluster around the zones' real transitions.

#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>

#include "schedule/run_times.h"
#include "util/civil_date.h"
#include "util/iso8601.h"

namespace quillon {
namespace {

class Timeline {
 public:
  Timeline(const icu::TimeZone& zone, Instant from, Instant to) {
    first_ = floorDivide(static_cast<std::int64_t>(std::floor(from.unixSeconds())), 60);
    const std::int64_t last = floorDivide(static_cast<std::int64_t>(std::floor(to.unixSeconds())), 60);
    for (std::int64_t minute = first_; minute <= last; ++minute) {
      std::int32_t raw = 0;
      std::int32_t dst = 0;
      UErrorCode status = U_ZERO_ERROR;
      zone.getOffset(static_cast<UDate>(minute) * 60000.0, false, raw, dst, status);
      local_.push_back(minute + (raw + dst) / 60000);
    }
    for (std::size_t i = 0; i < local_.size(); ++i) {
      auto& slots = days_[day(i)];
      if (slots.empty()) slots.assign(1440, -1);
      // Fill every time of day up to this minute's wall time that no earlier
      // minute of the day reached: those slots happen here.
      const int wallTime = wall(i);
      auto& filled = filledUpTo_[day(i)];
      if (filled == 0 && slots[0] == -1) filled = -1;
      for (int t = filled + 1; t <= wallTime; ++t) slots[static_cast<std::size_t>(t)] = static_cast<int>(i);
      if (wallTime > filled) filled = wallTime;
    }
  }

  std::int64_t day(std::size_t i) const { return floorDivide(local_[i], 1440); }
  int wall(std::size_t i) const { return static_cast<int>(local_[i] - day(i) * 1440); }
  Instant instant(std::size_t i) const { return Instant::fromUnixSeconds(static_cast<double>(first_ + static_cast<std::int64_t>(i)) * 60); }
  std::size_t indexOf(Instant at) const {
    return static_cast<std::size_t>(floorDivide(static_cast<std::int64_t>(std::floor(at.unixSeconds())), 60) - first_);
  }
  int weekday(std::int64_t day) const { return static_cast<int>(((day % 7 + 7 + 4) % 7) + 1); }

  // The first instant of local day `day` at or after wall time `minutes`.
  std::optional<Instant> slot(std::int64_t dayNumber, std::int64_t minutes) const {
    const auto found = days_.find(dayNumber);
    if (found == days_.end() || minutes < 0 || minutes >= 1440) return std::nullopt;
    const int index = found->second[static_cast<std::size_t>(minutes)];
    if (index < 0) return std::nullopt;
    return instant(static_cast<std::size_t>(index));
  }
  // The next local day after `dayNumber` that the clock shows at all.
  std::optional<std::int64_t> nextDay(std::int64_t dayNumber) const {
    const auto found = days_.upper_bound(dayNumber);
    if (found == days_.end()) return std::nullopt;
    return found->first;
  }

 private:
  std::int64_t first_ = 0;
  std::vector<std::int64_t> local_;
  std::map<std::int64_t, std::vector<int>> days_;
  std::map<std::int64_t, int> filledUpTo_;
};

bool valid(const TimeOfDay& t) { return t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60; }

// How many days after the reference's the model looks: three weeks, which
// holds the next run of every schedule with a time and a weekday in every
// zone here, also behind a skipped day or a clock set back across midnight.
constexpr std::int64_t kModelDays = 21;

std::optional<Instant> modelNextRun(const BackupSchedule& schedule, Instant reference, const Timeline& line) {
  const std::int64_t firstDay = line.day(line.indexOf(reference));
  std::optional<Instant> best;
  for (std::int64_t day = firstDay; day <= firstDay + kModelDays; ++day) {
    if (!schedule.weekdays.contains(line.weekday(day))) continue;
    for (const TimeOfDay& time : schedule.times) {
      if (!valid(time)) continue;
      const auto slot = line.slot(day, time.minutes());
      if (slot && *slot > reference && (!best || *slot < *best)) best = slot;
    }
  }
  return best;
}

bool modelIsQuiet(const BackupSchedule& schedule, Instant at, const Timeline& line) {
  if (!schedule.hasQuietHours || !valid(schedule.quietStart) || !valid(schedule.quietEnd)) return false;
  const int m = line.wall(line.indexOf(at));
  const auto s = schedule.quietStart.minutes();
  const auto e = schedule.quietEnd.minutes();
  return e >= s ? (s <= m && m < e) : (m >= s || m < e);
}

std::optional<Instant> modelQuietEnd(const BackupSchedule& schedule, Instant after, const Timeline& line) {
  if (!valid(schedule.quietEnd)) return std::nullopt;
  // The end on the day of `after`, else on the first later day the clock
  // shows where it lies after `after`.
  std::optional<std::int64_t> day = line.day(line.indexOf(after));
  for (int days = 0; day && days < 8; ++days, day = line.nextDay(*day)) {
    const auto end = line.slot(*day, schedule.quietEnd.minutes());
    if (end && *end > after) return end;
  }
  return std::nullopt;
}

std::optional<Instant> modelUpcomingRun(const BackupSchedule& schedule, Instant reference, Instant now,
                                        const Timeline& line) {
  if (!schedule.isEnabled) return std::nullopt;
  const auto next = modelNextRun(schedule, reference, line);
  if (!next) return std::nullopt;
  const Instant candidate = now >= *next ? now : *next;
  return modelIsQuiet(schedule, candidate, line) ? modelQuietEnd(schedule, candidate, line) : candidate;
}

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : random_(seed) {}

  std::int64_t pick(std::initializer_list<std::int64_t> values) {
    return values.begin()[below(values.size())];
  }
  std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
  double between(double a, double b) { return std::uniform_real_distribution<double>(a, b)(random_); }

  // Times of day that favour the hours in which clocks change.
  TimeOfDay time() {
    if (below(40) == 0) return {pick({24, -1, 25}), 0};
    const std::int64_t hour = below(2) ? pick({0, 1, 2, 3, 23}) : static_cast<std::int64_t>(below(24));
    const std::int64_t minute = below(2) ? pick({0, 15, 30, 45, 59}) : static_cast<std::int64_t>(below(60));
    return {hour, minute};
  }

  BackupSchedule schedule() {
    BackupSchedule schedule;
    schedule.isEnabled = below(8) != 0;
    schedule.mode = BackupSchedule::Mode::calendar;
    schedule.times.clear();
    for (std::size_t n = below(4); n > 0; --n) schedule.times.push_back(time());
    if (schedule.times.empty() && below(3)) schedule.times.push_back(time());
    schedule.weekdays.clear();
    for (std::int64_t day = 0; day <= 8; ++day) {
      if (below(day >= 1 && day <= 7 ? 2 : 10) == 0) schedule.weekdays.insert(day);
    }
    schedule.hasQuietHours = below(4) != 0;
    schedule.quietStart = time();
    schedule.quietEnd = time();
    return schedule;
  }

 private:
  std::mt19937_64 random_;
};

struct Zone {
  const char* id;
  int fromYear;
  int toYear;
  friend void PrintTo(const Zone& zone, std::ostream* out) { *out << zone.id; }
};

std::vector<Instant> referencesAround(const icu::TimeZone& zone, const Zone& zoneCase, Generator& generator) {
  std::vector<Instant> transitions;
  const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(&zone);
  UDate cursor = static_cast<UDate>(daysFromCivil(zoneCase.fromYear, 1, 1)) * 86400000.0;
  const UDate end = static_cast<UDate>(daysFromCivil(zoneCase.toYear, 1, 1)) * 86400000.0;
  icu::TimeZoneTransition transition;
  while (basic && basic->getNextTransition(cursor, false, transition) && transition.getTime() < end) {
    transitions.push_back(Instant::fromUnixSeconds(transition.getTime() / 1000.0));
    cursor = transition.getTime();
  }
  // Zones without changes still get instants spread over the years.
  while (transitions.size() < 4) {
    transitions.push_back(Instant::fromUnixSeconds(static_cast<double>(daysFromCivil(zoneCase.fromYear, 1, 1)) * 86400 +
                                                   generator.between(0, 86400.0 * 365 * (zoneCase.toYear - zoneCase.fromYear))));
  }
  std::vector<Instant> references;
  const double offsets[] = {-86400 * 3 - 3600 * 7, -86400 - 17 * 60, -3 * 3600, -3600, -1800, -60, -1, 0, 1, 1800,
                            3599, 86400, 86400 * 2 + 1234.5};
  const std::size_t step = std::max<std::size_t>(1, transitions.size() / 8);
  for (std::size_t i = 0; i < transitions.size(); i += step) {
    for (const double offset : offsets) references.push_back(transitions[i] + offset);
    references.push_back(transitions[i] + generator.between(-5 * 86400.0, 5 * 86400.0));
  }
  return references;
}

class RunTimesModel : public ::testing::TestWithParam<Zone> {};

TEST_P(RunTimesModel, AgreesWithTheMinuteByMinuteModel) {
  const Zone zoneCase = GetParam();
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneCase.id)));
  ASSERT_NE(*zone, icu::TimeZone::getUnknown());
  const Calendar calendar = *Calendar::forZone(zoneCase.id);
  Generator generator(std::hash<std::string>{}(zoneCase.id));
  int checked = 0;

  for (const Instant reference : referencesAround(*zone, zoneCase, generator)) {
    const Timeline line(*zone, reference - 86400.0, reference + (kModelDays + 3) * 86400.0);
    for (int n = 0; n < 12; ++n) {
      const BackupSchedule schedule = generator.schedule();
      const Instant now = reference + generator.between(-7200, 9 * 86400.0);
      const Instant probe = reference + static_cast<double>(generator.below(4)) * 60 * 15 - 1800;
      const auto context = [&] {
        return "reference " + iso8601Text(reference).value_or("?") + " now " + iso8601Text(now).value_or("?") +
               "\n" + encodeCompact(toJson(schedule));
      };
      ASSERT_EQ(nextRun(schedule, reference, now, calendar), modelNextRun(schedule, reference, line)) << context();
      ASSERT_EQ(upcomingRun(schedule, reference, now, calendar), modelUpcomingRun(schedule, reference, now, line))
          << context();
      for (const Instant at : {reference, now, probe}) {
        ASSERT_EQ(isQuiet(schedule, at, calendar), modelIsQuiet(schedule, at, line)) << context();
        ASSERT_EQ(quietEnd(schedule, at, calendar), modelQuietEnd(schedule, at, line)) << context();
        // Quiet hours that hold have an end to come.
        if (isQuiet(schedule, at, calendar)) {
          const auto end = quietEnd(schedule, at, calendar);
          ASSERT_TRUE(end && *end > at) << context();
        }
      }
      // A time that a clock shows and a weekday always give a next run.
      const bool anyTime = std::any_of(schedule.times.begin(), schedule.times.end(), valid);
      const bool anyWeekday = std::any_of(schedule.weekdays.begin(), schedule.weekdays.end(),
                                          [](std::int64_t day) { return day >= 1 && day <= 7; });
      if (anyTime && anyWeekday) {
        const auto next = nextRun(schedule, reference, now, calendar);
        ASSERT_TRUE(next && *next > reference) << context();
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

INSTANTIATE_TEST_SUITE_P(Zones, RunTimesModel,
                         ::testing::Values(Zone{"America/New_York", 2024, 2028}, Zone{"Europe/Berlin", 2024, 2028},
                                           Zone{"America/Sao_Paulo", 2012, 2020}, Zone{"Australia/Lord_Howe", 2024, 2028},
                                           Zone{"Pacific/Apia", 2010, 2013}, Zone{"Pacific/Chatham", 2024, 2028},
                                           Zone{"America/St_Johns", 2009, 2012},
                                           Zone{"Asia/Kolkata", 2020, 2026}),
                         [](const auto& zoneInfo) {
                           std::string name = zoneInfo.param.id;
                           for (char& c : name) {
                             if (c == '/') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace quillon
