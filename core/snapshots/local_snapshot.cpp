#include "snapshots/local_snapshot.h"

#include "util/hash.h"

namespace quillon {

namespace {

constexpr std::string_view kShape = "dddd-dd-dd-dddddd";

bool hasStampShape(std::string_view text) {
  if (text.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != '-') return false;
  }
  return true;
}

// The stamp's digits from `from`, `count` of them; the shape is checked
// before, so each is 0-9.
int number(std::string_view stamp, std::size_t from, std::size_t count) {
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (stamp[i] - '0');
  return value;
}

}  // namespace

// The fields go straight to the calendar's strict Gregorian reading, which
// rejects what is out of range (month 13, a wall time inside a
// daylight-saving gap). This reads exactly what a strict date reader with the
// pattern "yyyy-MM-dd-HHmmss" reads, without building that reader's number
// parser, which costs more than the rest of a tick's own work.
std::optional<LocalSnapshot> LocalSnapshot::fromStamp(std::string_view stamp, const Calendar& calendar) {
  if (!hasStampShape(stamp)) return std::nullopt;
  const auto date = calendar.strictGregorian({number(stamp, 0, 4), number(stamp, 5, 2), number(stamp, 8, 2),
                                              number(stamp, 11, 2), number(stamp, 13, 2), number(stamp, 15, 2)});
  if (!date) return std::nullopt;
  return LocalSnapshot(std::string(stamp), *date);
}

std::string LocalSnapshot::name() const { return "com.apple.TimeMachine." + stamp_ + ".local"; }

}  // namespace quillon

std::size_t std::hash<quillon::LocalSnapshot>::operator()(const quillon::LocalSnapshot& snapshot) const noexcept {
  std::size_t seed = 0;
  quillon::hashCombine(seed, snapshot.stamp());
  quillon::hashCombine(seed, snapshot.date().unixSeconds());
  return seed;
}
