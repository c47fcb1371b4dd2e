#pragma once

#include "util/instant.h"

namespace quillon::companion {

// The instant a command counts as now: the system clock, read once per run.
// The end-to-end tests link a clock of their own in its place.
Instant now();

}  // namespace quillon::companion
