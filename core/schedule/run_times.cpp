#include "schedule/run_times.h"

#include <algorithm>
#include <vector>

namespace quillon {

namespace {

constexpr int kDaysSearched = 8;  // the reference's own day and the seven after it

bool isValid(const TimeOfDay& time) { return time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59; }

// The calendar walk. Example: times 18:00 and 08:00, weekdays Monday to
// Friday, reference Friday 19:00. Offset 0 (Friday) has 08:00 and 18:00, both
// not after the reference; offsets 1 and 2 (Saturday, Sunday) are not listed;
// offset 3 (Monday) gives 08:00, the result.
std::optional<Instant> nextCalendarRun(const BackupSchedule& schedule, Instant reference, const Calendar& calendar) {
  if (schedule.weekdays.empty() || schedule.times.empty()) return std::nullopt;
  const auto firstDay = calendar.startOfDay(reference);
  if (!firstDay) return std::nullopt;

  std::vector<TimeOfDay> times = schedule.times;
  std::stable_sort(times.begin(), times.end(), [](const TimeOfDay& a, const TimeOfDay& b) { return a < b; });

  for (int offset = 0; offset < kDaysSearched; ++offset) {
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
    return *reference + static_cast<double>(schedule.intervalHours) * 3600.0;
  }
  return nextCalendarRun(schedule, *reference, calendar);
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
  // past it, tomorrow's end is still the time the user chose.
  const auto day = calendar.startOfDay(after);
  if (!day) return std::nullopt;
  const auto nextDay = calendar.addingDays(*day, 1);
  if (!nextDay) return std::nullopt;
  const auto tomorrow = calendar.settingTime(*nextDay, end.hour, end.minute);
  if (!tomorrow || *tomorrow <= after) return std::nullopt;
  return tomorrow;
}

std::optional<Instant> upcomingRun(const BackupSchedule& schedule, std::optional<Instant> reference, Instant now,
                                   const Calendar& calendar) {
  if (!schedule.isEnabled) return std::nullopt;
  const auto next = nextRun(schedule, reference, now, calendar);
  if (!next) return std::nullopt;
  const Instant candidate = now >= *next ? now : *next;
  if (isQuiet(schedule, candidate, calendar)) {
    if (const auto end = quietEnd(schedule, candidate, calendar)) return end;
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
