/*
 * Gives a time of day its minute count, its JSON form and its hash; no step checks ranges, so an
 * hour of 25 passes through reading and writing unchanged.
 */
#include "schedule/time_of_day.h"

#include "util/saturating.h"

namespace quillon {

// 12:30 gives 12 × 60 + 30 = 750.
std::int64_t TimeOfDay::minutes() const { return saturatingAdd(saturatingMultiply(hour, 60), minute); }

Expected<TimeOfDay> TimeOfDay::fromJson(const Json& value) {
  if (!value.is_object()) return std::unexpected(json::typeMismatch("TimeOfDay", "an object"));
  TimeOfDay time;
  std::optional<Error> error;
  using json::take;
  take(json::integerMember(value, "hour"), time.hour, error) &&
      take(json::integerMember(value, "minute"), time.minute, error);
  if (error) return std::unexpected(*error);
  return time;
}

Json toJson(const TimeOfDay& time) { return Json{{"hour", time.hour}, {"minute", time.minute}}; }

}  // namespace quillon

// Hashes the two fields rather than minutes(), in step with operator==, which keeps 1:00 and 0:60
// apart.
std::size_t std::hash<quillon::TimeOfDay>::operator()(const quillon::TimeOfDay& time) const noexcept {
  // Hour first, then minute, combined as boost::hash_combine does.
  std::size_t seed = std::hash<std::int64_t>{}(time.hour);
  seed ^= std::hash<std::int64_t>{}(time.minute) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  return seed;
}
