#pragma once

#include <compare>
#include <optional>

namespace quillon {

// An absolute point in time: seconds since 1970-01-01T00:00:00Z as a double,
// so sub-second precision survives and arithmetic is plain elapsed time,
// untouched by time zones or daylight saving. Calendar reckoning lives in
// Calendar; text forms live at the edges (iso8601.h, region/renderings.h).
class Instant {
 public:
  constexpr Instant() = default;

  static constexpr Instant fromUnixSeconds(double seconds) { return Instant(seconds); }
  static Instant now();

  constexpr double unixSeconds() const { return seconds_; }

  constexpr Instant operator+(double seconds) const { return Instant(seconds_ + seconds); }
  constexpr Instant operator-(double seconds) const { return Instant(seconds_ - seconds); }
  constexpr double operator-(Instant other) const { return seconds_ - other.seconds_; }

  constexpr auto operator<=>(const Instant&) const = default;

 private:
  constexpr explicit Instant(double seconds) : seconds_(seconds) {}

  double seconds_ = 0;
};

// The later of two optional instants; absent only when both are.
std::optional<Instant> later(std::optional<Instant> a, std::optional<Instant> b);

}  // namespace quillon
