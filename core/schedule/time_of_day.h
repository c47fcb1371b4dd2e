#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "util/error.h"
#include "util/json.h"

namespace quillon {

// A wall-clock time of day, without date or zone. Neither field is checked:
// the file may hold an hour of 25, and the run-time logic treats a time that
// no clock shows as one that never comes.
struct TimeOfDay {
  std::int64_t hour = 0;
  std::int64_t minute = 0;

  // hour × 60 + minute, saturated at the ends of the 64-bit range so that
  // absurd stored values order at the extremes instead of overflowing.
  std::int64_t minutes() const;

  // Equality compares the fields; ordering compares `minutes` alone, so 1:00
  // and 0:60 are unequal although neither orders before the other.
  bool operator==(const TimeOfDay&) const = default;
  friend bool operator<(const TimeOfDay& a, const TimeOfDay& b) { return a.minutes() < b.minutes(); }
  friend bool operator<=(const TimeOfDay& a, const TimeOfDay& b) { return a.minutes() <= b.minutes(); }
  friend bool operator>(const TimeOfDay& a, const TimeOfDay& b) { return a.minutes() > b.minutes(); }
  friend bool operator>=(const TimeOfDay& a, const TimeOfDay& b) { return a.minutes() >= b.minutes(); }

  // {"hour": h, "minute": m}; both members required, values taken as they are.
  static Expected<TimeOfDay> fromJson(const Json& value);
};

Json toJson(const TimeOfDay& time);

}  // namespace quillon

template <>
struct std::hash<quillon::TimeOfDay> {
  std::size_t operator()(const quillon::TimeOfDay& time) const noexcept;
};
