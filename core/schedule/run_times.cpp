#include "schedule/run_times.h"

#include <algorithm>
#include <vector>

#include "util/iso8601.h"

namespace quillon {

namespace {

constexpr int kDaysSearched = 8;  // the reference's own day and the seven after it
// Past those eight days the walk goes on, for a zone whose clock skipped the
// one matching day (Samoa's 30 December 2011) or went back across midnight
// behind the reference: the same weekday a week later then holds the run.
// Eight weeks is far beyond any real zone; a weekday that no clock shows for
// that long is none of the zone's.
constexpr int kDaysWalked = 8 * 7 + 1;

bool isValid(const TimeOfDay& time) { return time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59; }

// A run that lies ahead and that no stored date can name (beyond the year
// 9999, from an absurd interval) is no run: the decision, the state and
// every rendering then agree that there is none.
std::optional<Instant> nameable(std::optional<Instant> run, Instant now) {
  if (run && *run > now && !iso8601Text(*run)) return std::nullopt;
  return run;
}

// The calendar walk. Example: times 18:00 and 08:00, weekdays Monday to
// Friday, reference Friday 19:00. Offset 0 (Friday) has 08:00 and 18:00, both
// not after the reference; offsets 1 and 2 (Saturday, Sunday) are not listed;
// offset 3 (Monday) gives 08:00, the result.
std::optional<Instant> nextCalendarRun(const BackupSchedule& schedule, Instant reference, const Calendar& calendar) {
  // Without a time that a clock shows or a weekday that exists, no walk finds
  // anything.
  const bool anyTime = std::any_of(schedule.times.begin(), schedule.times.end(), isValid);
  const bool anyWeekday = std::any_of(schedule.weekdays.begin(), schedule.weekdays.end(),
                                      [](std::int64_t day) { return day >= 1 && day <= 7; });
  if (!anyTime || !anyWeekday) return std::nullopt;
  const auto firstDay = calendar.startOfDay(reference);
  if (!firstDay) return std::nullopt;

  std::vector<TimeOfDay> times = schedule.times;
  std::stable_sort(times.begin(), times.end(), [](const TimeOfDay& a, const TimeOfDay& b) { return a < b; });

  // Slots come in time order: days in order, times in order within a day,
  // so the first one after the reference is the earliest.
  for (int offset = 0; offset < kDaysWalked; ++offset) {
    const auto day = calendar.addingDays(*firstDay, offset);
    if (!day) continue;
    if (!schedule.weekdays.contains(calendar.weekday(*day))) continue;
    for (const TimeOfDay& time : times) {
      const auto slot = calendar.settingTime(*day, time.hour, time.minute);
      if (slot && *slot > reference) return slot;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Instant> nextRun(const BackupSchedule& schedule, std::optional<Instant> reference, Instant now,
                               const Calendar& calendar) {
  if (!reference) return now;
  if (schedule.mode == BackupSchedule::Mode::interval) {
    // In floating point, so that no hour count can overflow.
    return nameable(*reference + static_cast<double>(schedule.intervalHours) * 3600.0, now);
  }
  return nameable(nextCalendarRun(schedule, *reference, calendar), now);
}

bool isQuiet(const BackupSchedule& schedule, Instant at, const Calendar& calendar) {
  if (!schedule.hasQuietHours) return false;
  if (!isValid(schedule.quietStart) || !isValid(schedule.quietEnd)) return false;
  const std::int64_t m = calendar.hour(at) * 60 + calendar.minute(at);
  const std::int64_t s = schedule.quietStart.minutes();
  const std::int64_t e = schedule.quietEnd.minutes();
  if (e >= s) return s <= m && m < e;
  return m >= s || m < e;
}

std::optional<Instant> quietEnd(const BackupSchedule& schedule, Instant after, const Calendar& calendar) {
  const TimeOfDay& end = schedule.quietEnd;
  const auto today = calendar.settingTime(after, end.hour, end.minute);
  if (!today) return std::nullopt;
  if (*today > after) return today;
  // The end time set on the next calendar day rather than today's result
  // plus a day: when today's end fell into a daylight-saving gap and moved
  // past it, tomorrow's end is still the time the user chose. When the clock
  // went back across midnight, tomorrow's end can lie behind `after` too
  // (St. John's, 7 November 2010, quiet hours ending at 00:00); the day
  // after holds the end then.
  const auto day = calendar.startOfDay(after);
  if (!day) return std::nullopt;
  for (int offset = 1; offset < kDaysSearched; ++offset) {
    const auto nextDay = calendar.addingDays(*day, offset);
    if (!nextDay) continue;
    const auto next = calendar.settingTime(*nextDay, end.hour, end.minute);
    if (next && *next > after) return next;
  }
  return std::nullopt;
}

std::optional<Instant> upcomingRun(const BackupSchedule& schedule, std::optional<Instant> reference, Instant now,
                                   const Calendar& calendar) {
  if (!schedule.isEnabled) return std::nullopt;
  const auto next = nextRun(schedule, reference, now, calendar);
  if (!next) return std::nullopt;
  const Instant candidate = now >= *next ? now : *next;
  if (isQuiet(schedule, candidate, calendar)) {
    if (const auto end = quietEnd(schedule, candidate, calendar)) return nameable(end, now);
  }
  return candidate;
}

std::vector<Instant> upcomingRuns(const BackupSchedule& schedule, std::optional<Instant> reference, Instant now,
                                  const Calendar& calendar, std::size_t count) {
  std::vector<Instant> runs;
  std::optional<Instant> run = upcomingRun(schedule, reference, now, calendar);
  while (run && runs.size() < count) {
    if (!runs.empty() && *run <= runs.back()) break;
    runs.push_back(*run);
    run = upcomingRun(schedule, *run, *run, calendar);
  }
  return runs;
}

}  // namespace quillon
