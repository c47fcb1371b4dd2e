#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/instant.h"

namespace quillon {

// The date form of every stored instant: "YYYY-MM-DDTHH:MM:SSZ", UTC, whole
// seconds. The fraction of a second is dropped (rounded towards the past),
// not rounded to nearest, so a written instant never moves into the future.
// Absent for instants outside the years 0001-9999 or not finite, which the
// form cannot hold.
std::optional<std::string> iso8601Text(Instant at);

// Reads the date form above. Also accepts a numeric offset instead of "Z"
// ("+01:00", "-0530"), as the platform's reader does. A fraction of a second,
// a lower-case "t" or "z", any field out of range (month 13, hour 24,
// February 30), or an instant outside what iso8601Text writes (an offset
// taking 0001-01-01 into year 0) gives nothing.
std::optional<Instant> parseIso8601(std::string_view text);

}  // namespace quillon
