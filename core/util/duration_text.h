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

// What people are shown of a span of time: its largest unit and the next
// one below it, rounded down to the minute, without units that count none
// (2 h 5 min; 3 d 4 h; 3 d, not 3 d 0 h; 45 min). Never empty: a span under
// a minute, or a negative one, is 0 min.
std::vector<DurationPart> durationParts(double seconds);

// The parts in a form that needs no locale data, as the renderings show
// them without the platform's formatters: "2 h 5 min", "3 d 4 h", "0 min".
std::string durationText(const std::vector<DurationPart>& parts);

}  // namespace quillon
