#pragma once

#include <optional>
#include <string_view>

#include "util/instant.h"

namespace quillon {

// The idle time, in nanoseconds, of a login session as the login manager
// reports it: `properties` holds "IdleHint=yes|no" and "IdleSinceHint=<µs
// of the real-time clock>" lines (other lines are ignored). A session that
// is not idle has been in use just now: 0. Absent when the lines are
// missing or malformed, or an idle session has no start time.
std::optional<double> sessionIdleNanoseconds(std::string_view properties, Instant now);

}  // namespace quillon
