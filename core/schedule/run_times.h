#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "schedule/backup_schedule.h"
#include "util/calendar.h"
#include "util/instant.h"

namespace quillon {

// Pure functions from a schedule to instants. Days, weekdays and times of
// day are reckoned in `calendar`; `reference` is when the schedule last
// counted from (the later of the last attempt and the last backup), absent
// when neither is known.

// When the next backup falls due. Absent reference: `now`. Interval mode:
// `reference` + intervalHours hours of elapsed time (zero or negative counts
// are taken as they are). Calendar mode: the earliest slot strictly after
// `reference` on its day or the seven days after it, else on the weeks after
// (a day the clock skipped, a fall-back across midnight); with a time that a
// clock shows and a weekday 1-7 there is always one. The result may lie in
// the past: a missed slot is due at once. Absent when no slot qualifies, and
// for a run ahead that no stored date can name (beyond the year 9999).
std::optional<Instant> nextRun(const BackupSchedule& schedule, std::optional<Instant> reference, Instant now,
                               const Calendar& calendar);

// Whether `at` lies in the quiet-hours window: start minute inside, end
// minute outside, a window that spans midnight when the end is earlier.
// A window whose start or end no clock shows (an hour outside 0-23 or a
// minute outside 0-59) is never quiet: its end could not be produced.
bool isQuiet(const BackupSchedule& schedule, Instant at, const Calendar& calendar);

// The first end of quiet hours strictly after `after`: the end time on the
// day of `after`, else on the following calendar day, else (after a clock set
// back across midnight) on the first later day where it lies after `after`.
// Absent only when the calendar cannot produce the end time (see isQuiet).
std::optional<Instant> quietEnd(const BackupSchedule& schedule, Instant after, const Calendar& calendar);

// When the next backup can be expected to start, for display: absent for a
// disabled schedule or without a next run; else the later of the next run
// and `now`, moved to the end of quiet hours when that falls inside them.
std::optional<Instant> upcomingRun(const BackupSchedule& schedule, std::optional<Instant> reference, Instant now,
                                   const Calendar& calendar);

// The next `count` backups as upcomingRun expects them, each later one
// counted from the one before as if that had started on time. Fewer when the
// schedule is off or runs out of times (past the year 9999 too), and only
// the first when an interval below one hour would give the same instant
// again.
std::vector<Instant> upcomingRuns(const BackupSchedule& schedule, std::optional<Instant> reference, Instant now,
                                  const Calendar& calendar, std::size_t count);

}  // namespace quillon
