#include "util/calendar.h"

#include <cmath>

#include "util/civil_date.h"
#include "util/zone_offsets.h"

namespace quillon {

namespace {

// Instants beyond some 300,000 years either way are no calendar's business;
// the bound keeps every sum below far from overflowing.
constexpr double kMaxSeconds = 1e13;

// A wall time as seconds since 1970-01-01T00:00 on the zone's clock.
using LocalSeconds = std::int64_t;

std::optional<std::int64_t> wholeSecond(Instant at) {
  const double seconds = std::floor(at.unixSeconds());
  if (!std::isfinite(seconds) || std::fabs(seconds) >= kMaxSeconds) return std::nullopt;
  return static_cast<std::int64_t>(seconds);
}

LocalSeconds localSeconds(std::int64_t days, std::int64_t hour, std::int64_t minute, std::int64_t second) {
  return days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

}  // namespace

struct Calendar::Impl {
  std::unique_ptr<ZoneOffsets> zone;

  // The wall clock at `at`, to the second.
  std::optional<LocalSeconds> local(Instant at) const {
    const auto second = wholeSecond(at);
    if (!second) return std::nullopt;
    const auto offset = zone->offset(*second);
    if (!offset) return std::nullopt;
    return *second + *offset;
  }

  // The instant whose wall clock shows `wall`. A repeated wall time gives its
  // first occurrence. A skipped one gives, unless `strict`, the first instant
  // after the gap; strictly, nothing. Offsets are taken a day either side,
  // which holds as long as a zone changes its offset at most once in two
  // days.
  std::optional<Instant> instant(LocalSeconds wall, bool strict) const {
    const auto before = zone->offset(wall - kSecondsPerDay);
    const auto after = zone->offset(wall + kSecondsPerDay);
    if (!before || !after) return std::nullopt;
    const auto showsWall = [&](std::int64_t at) {
      const auto offset = zone->offset(at);
      return offset && at + *offset == wall;
    };
    const std::int64_t earlier = wall - *before;
    const std::int64_t later = wall - *after;
    std::optional<std::int64_t> found;
    for (const std::int64_t candidate : {earlier, later}) {
      if (showsWall(candidate) && (!found || candidate < *found)) found = candidate;
    }
    if (found) return Instant::fromUnixSeconds(static_cast<double>(*found));
    if (strict || *after <= *before) return std::nullopt;

    // Inside a gap, where the offset grows from `before` to `after`: the
    // change happens after `later` and by `earlier`, and the first second
    // whose wall clock is past `wall` is the gap's end.
    const auto isPast = [&](std::int64_t at) {
      const auto offset = zone->offset(at);
      return offset && at + *offset > wall;
    };
    std::int64_t low = later;
    std::int64_t high = earlier;
    if (isPast(low) || !isPast(high)) return std::nullopt;
    while (high - low > 1) {
      const std::int64_t middle = low + (high - low) / 2;
      (isPast(middle) ? high : low) = middle;
    }
    return Instant::fromUnixSeconds(static_cast<double>(high));
  }
};

Calendar::Calendar(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Calendar::Calendar(const Calendar& other) : impl_(std::make_unique<Impl>(Impl{other.impl_->zone->clone()})) {}
Calendar& Calendar::operator=(const Calendar& other) {
  if (this != &other) *this = Calendar(other);
  return *this;
}
Calendar::Calendar(Calendar&&) noexcept = default;
Calendar& Calendar::operator=(Calendar&&) noexcept = default;
Calendar::~Calendar() = default;

Expected<Calendar> Calendar::forZone(const std::string& timeZone) {
  if (timeZone.empty()) return current();
  auto zone = namedZoneOffsets(timeZone);
  if (!zone) return std::unexpected(zone.error());
  return Calendar(std::make_unique<Impl>(Impl{std::move(*zone)}));
}

Calendar Calendar::current() { return Calendar(std::make_unique<Impl>(Impl{systemZoneOffsets()})); }

std::optional<Instant> Calendar::startOfDay(Instant at) const { return settingTime(at, 0, 0); }

std::optional<Instant> Calendar::addingDays(Instant at, std::int64_t days) const {
  if (days == 0) return at;
  const auto local = impl_->local(at);
  if (!local || std::fabs(static_cast<double>(days)) * kSecondsPerDay >= kMaxSeconds) return std::nullopt;
  const LocalSeconds wall = *local + days * kSecondsPerDay;
  const auto moved = impl_->instant(wall, false);
  if (!moved || !wholeSecond(*moved)) return std::nullopt;
  // The fraction of a second goes along, unless a gap moved the wall time.
  if (impl_->local(*moved) != wall) return moved;
  return *moved + (at.unixSeconds() - std::floor(at.unixSeconds()));
}

int Calendar::weekday(Instant at) const {
  const auto local = impl_->local(at);
  if (!local) return 0;
  // 1970-01-01 was a Thursday, day 5 counting Sunday as 1.
  return static_cast<int>((splitDays(*local).day + 4) % 7 + 7) % 7 + 1;
}

int Calendar::hour(Instant at) const {
  const auto local = impl_->local(at);
  return local ? static_cast<int>(splitDays(*local).second / 3600) : 0;
}

int Calendar::minute(Instant at) const {
  const auto local = impl_->local(at);
  return local ? static_cast<int>(splitDays(*local).second / 60 % 60) : 0;
}

std::optional<Instant> Calendar::settingTime(Instant day, std::int64_t hour, std::int64_t minute) const {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
  const auto local = impl_->local(day);
  if (!local) return std::nullopt;
  return impl_->instant(localSeconds(splitDays(*local).day, hour, minute, 0), false);
}

std::optional<Instant> Calendar::strictGregorian(const DateFields& fields) const {
  if (!isCivilDate(fields.year, fields.month, fields.day) || fields.hour < 0 || fields.hour > 23 ||
      fields.minute < 0 || fields.minute > 59 || fields.second < 0 || fields.second > 59) {
    return std::nullopt;
  }
  const std::int64_t days =
      daysFromCivil(fields.year, static_cast<unsigned>(fields.month), static_cast<unsigned>(fields.day));
  return impl_->instant(localSeconds(days, fields.hour, fields.minute, fields.second), true);
}

std::string Calendar::timeZoneId() const { return impl_->zone->id(); }

}  // namespace quillon
