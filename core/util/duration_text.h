#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// The longest duration that parseDuration accepts: a year of days.
inline constexpr double kLongestDuration = 366.0 * 86400;

// Seconds of a duration typed as whole numbers each followed by a unit, "m"
// (minutes), "h" (hours) or "d" (days): "30m", "2h", "1d", "1h30m". Absent
// for anything else, for no time at all, and for more than a year, which is
// a typing mistake rather than a pause.
std::optional<double> parseDuration(std::string_view text);

// A span of time for people, in its two largest units, rounded down to the
// minute: "2 h 5 min", "3 d 4 h", "45 min", "0 min". A negative span counts
// as none.
std::string durationText(double seconds);

}  // namespace quillon
