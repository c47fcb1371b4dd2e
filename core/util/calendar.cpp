#include "util/calendar.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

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

// What resolving a wall time assumes of a zone, and all it assumes: its
// offset from UTC stays under a day either way, and each offset holds for at
// least an hour before the next change. Within that, any history resolves
// exactly, however often the offset changes. Real zones keep far more: their
// offsets stay within 16 hours and their changes lie days apart.
constexpr std::int64_t kOffsetBound = kSecondsPerDay;  // exclusive
constexpr std::int64_t kShortestHold = 3600;
// The offsets found are kept for the next question, which usually concerns a
// nearby day; beyond this span they are found afresh.
constexpr std::int64_t kLongestSpanKept = 400 * kSecondsPerDay;

// An offset in force from `start` until the next piece's start.
struct Piece {
  std::int64_t start;
  std::int64_t offset;
};

}  // namespace

struct Calendar::Impl {
  explicit Impl(std::unique_ptr<ZoneOffsets> source) : zone(std::move(source)) {}

  std::unique_ptr<ZoneOffsets> zone;
  // The zone's offsets found so far, from kept.front().start to keptEnd
  // (inclusive).
  mutable std::vector<Piece> kept;
  mutable std::int64_t keptEnd = 0;

  // The wall clock at `at`, to the second.
  std::optional<LocalSeconds> local(Instant at) const {
    const auto second = wholeSecond(at);
    if (!second) return std::nullopt;
    const auto offset = zone->offset(*second);
    if (!offset) return std::nullopt;
    return *second + *offset;
  }

  // Appends to `pieces`, whose last piece holds at `from`, every change of
  // offset up to `to`. Samples an hour apart see every offset that holds an
  // hour, so between two samples there is at most one change, found by
  // halving the distance.
  bool appendChanges(std::vector<Piece>& pieces, std::int64_t from, std::int64_t to) const {
    for (std::int64_t low = from; low < to;) {
      const std::int64_t high = std::min(low + kShortestHold, to);
      const auto highOffset = zone->offset(high);
      if (!highOffset) return false;
      if (*highOffset != pieces.back().offset) {
        std::int64_t same = low;
        std::int64_t changed = high;
        std::int64_t changedOffset = *highOffset;
        while (changed - same > 1) {
          const std::int64_t middle = same + (changed - same) / 2;
          const auto offset = zone->offset(middle);
          if (!offset) return false;
          if (*offset == pieces.back().offset) {
            same = middle;
          } else {
            changed = middle;
            changedOffset = *offset;
          }
        }
        pieces.push_back({changed, changedOffset});
      }
      low = high;
    }
    return true;
  }

  // Makes the kept offsets cover [from, to]; false where the source cannot
  // tell, leaving what was kept as it was.
  bool cover(std::int64_t from, std::int64_t to) const {
    const bool extends = !kept.empty() && from <= keptEnd && to >= kept.front().start &&
                         std::max(to, keptEnd) - std::min(from, kept.front().start) <= kLongestSpanKept;
    if (!extends || from < kept.front().start) {
      const std::int64_t until = extends ? kept.front().start : to;
      const auto first = zone->offset(from);
      if (!first) return false;
      std::vector<Piece> found{{from, *first}};
      if (!appendChanges(found, from, until)) return false;
      if (extends) {
        // The last piece found holds at the old start, as the old first did.
        found.insert(found.end(), kept.begin() + 1, kept.end());
      } else {
        keptEnd = to;
      }
      kept = std::move(found);
    }
    if (to > keptEnd) {
      const std::size_t size = kept.size();
      if (!appendChanges(kept, keptEnd, to)) {
        kept.resize(size);
        return false;
      }
      keptEnd = to;
    }
    return true;
  }

  // The instant whose wall clock shows `wall`: its first occurrence, or
  // where no second shows it, unless `strict`, the first second whose wall
  // clock is past it (the end of the gap that skipped it). Offsets under a
  // day put every such second within a day of `wall`.
  std::optional<Instant> instant(LocalSeconds wall, bool strict) const {
    const std::int64_t from = wall - kOffsetBound;
    const std::int64_t to = wall + kOffsetBound;
    if (!cover(from, to)) return std::nullopt;
    auto piece =
        std::upper_bound(kept.begin(), kept.end(), from, [](std::int64_t at, const Piece& p) { return at < p.start; });
    if (piece != kept.begin()) --piece;
    std::optional<std::int64_t> firstPast;
    for (; piece != kept.end() && piece->start <= to; ++piece) {
      const std::int64_t start = std::max(piece->start, from);
      const std::int64_t end = std::next(piece) == kept.end() ? to + 1 : std::min(std::next(piece)->start, to + 1);
      const std::int64_t shows = wall - piece->offset;
      if (shows >= start && shows < end) return Instant::fromUnixSeconds(static_cast<double>(shows));
      if (!firstPast && std::max(start, shows) < end) firstPast = std::max(start, shows);
    }
    if (strict || !firstPast) return std::nullopt;
    return Instant::fromUnixSeconds(static_cast<double>(*firstPast));
  }
};

Calendar::Calendar(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Calendar::Calendar(const Calendar& other) : impl_(std::make_unique<Impl>(other.impl_->zone->clone())) {}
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
  return Calendar(std::make_unique<Impl>(std::move(*zone)));
}

Calendar Calendar::forOffsets(std::unique_ptr<ZoneOffsets> zone) {
  return Calendar(std::make_unique<Impl>(std::move(zone)));
}

Calendar Calendar::current() { return Calendar(std::make_unique<Impl>(systemZoneOffsets())); }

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
  return weekdayOfDays(splitDays(*local).day);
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
  if (!isCivilDate(fields.year, fields.month, fields.day) || fields.hour < 0 || fields.hour > 23 || fields.minute < 0 ||
      fields.minute > 59 || fields.second < 0 || fields.second > 59) {
    return std::nullopt;
  }
  const std::int64_t days =
      daysFromCivil(fields.year, static_cast<unsigned>(fields.month), static_cast<unsigned>(fields.day));
  return impl_->instant(localSeconds(days, fields.hour, fields.minute, fields.second), true);
}

std::string Calendar::timeZoneId() const { return impl_->zone->id(); }

}  // namespace quillon
