#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The longest duration that parseDuration accepts: a year of days.
inline constexpr double kLongestDuration = 366.0 * 86400;

// Seconds of a duration typed as whole numbers each followed by a unit, "m"
// (minutes), "h" (hours) or "d" (days): "30m", "2h", "1d", "1h30m". Absent
// for anything else, for no time at all, and for more than a year, which is
// a typing mistake rather than a pause.
std::optional<double> parseDuration(std::string_view text);

enum class TimeUnit { day, hour, minute };

struct DurationPart {
  std::int64_t count = 0;
  TimeUnit unit = TimeUnit::minute;

  friend bool operator==(const DurationPart&, const DurationPart&) = default;
};

// What people are shown of a span of time, the one rule for every span and
// age: its largest unit and the next one below it, rounded down to the
// minute, without units that count none (2 h 5 min; 3 d 4 h; 3 d, not
// 3 d 0 h; 45 min; a day, not 24 h). Never empty: a span under a minute, or
// a negative one, is a single part of no minutes.
std::vector<DurationPart> durationParts(double seconds);

// The parts in plain English words: "2 hours 5 minutes", "1 day 4 hours",
// "3 days", and "under a minute" for no minutes (a 30-second backup took
// time, which "0 minutes" would deny). Spans always stand in an English
// sentence ("in …", "… ago", "more than … old"), so their units are the
// sentence's language, not the locale's.
std::string durationText(const std::vector<DurationPart>& parts);

}  // namespace quillon
