#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "util/error.h"
#include "util/instant.h"

namespace quillon {

class ZoneOffsets;

// A Gregorian date and wall time as a text writes it: month 1-12, hour 0-23.
struct DateFields {
  int year;
  int month;
  int day;
  int hour;
  int minute;
  int second;
};

// Gregorian days and wall times in a time zone, offering the few operations
// that the schedule needs. Daylight-saving gaps and repeats are decided here
// and nowhere else: a wall time inside a gap gives the first instant after
// the gap, a repeated wall time gives its first occurrence. The zone only
// tells its offset from UTC at each instant (util/zone_offsets.h).
//
// Not safe to share between threads (a named zone's source keeps the fields
// of its last answer, and the calendar the offsets it found last); copies
// are independent.
class Calendar {
 public:
  // The calendar of the system time zone, as the C library tells it at this
  // call (TZ, else /etc/localtime). Needs no ICU.
  static Calendar current();
  // The calendar of the IANA zone `timeZone` ("Europe/Berlin") or of a fixed
  // offset ("GMT+05:30"), from the system's tz database, which the system's
  // zone comes from too (util/zone_offsets.h: the files in
  // /usr/share/zoneinfo on Linux, Core Foundation on the Mac); the system's
  // zone, as current() gives it, when the name is empty. Fails, saying why,
  // for a name the zone data does not know or that is not a zone's name.
  static Expected<Calendar> forZone(const std::string& timeZone);
  // The calendar of any source of offsets (util/zone_offsets.h). Wall times
  // resolve exactly for any history in which the offset stays under a day
  // either way and each offset holds an hour or more before the next change.
  static Calendar forOffsets(std::unique_ptr<ZoneOffsets> zone);

  Calendar(const Calendar& other);
  Calendar& operator=(const Calendar& other);
  Calendar(Calendar&&) noexcept;
  Calendar& operator=(Calendar&&) noexcept;
  ~Calendar();

  // The first instant of the calendar day that holds `at`.
  std::optional<Instant> startOfDay(Instant at) const;
  // `days` calendar days added to `at`, keeping its wall time where it exists.
  std::optional<Instant> addingDays(Instant at, std::int64_t days) const;
  // 1 = Sunday ... 7 = Saturday.
  int weekday(Instant at) const;
  // Hour (0-23) and minute (0-59) of the wall clock at `at`.
  int hour(Instant at) const;
  int minute(Instant at) const;
  // The instant on the calendar day of `day` whose wall time is hour:minute:00.
  // Absent when hour is outside 0-23 or minute outside 0-59 (never a roll-over
  // into the next hour or day), or when the calendar cannot produce it.
  std::optional<Instant> settingTime(Instant day, std::int64_t hour, std::int64_t minute) const;

  // The instant at which this calendar's zone shows the Gregorian date and
  // wall time `fields`, read strictly (whatever this calendar's own system):
  // absent for a field out of range (month 13, February 30, hour 24) and for
  // a wall time skipped by a change of offset; a repeated one gives its first
  // occurrence.
  std::optional<Instant> strictGregorian(const DateFields& fields) const;

  std::string timeZoneId() const;

 private:
  struct Impl;
  explicit Calendar(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillon
