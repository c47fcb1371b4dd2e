#pragma once

#include <chrono>

#include "util/instant.h"

namespace quillon::companion {

// The instant a command counts as now: the system clock, read once per run.
// The end-to-end tests link a clock of their own in its place.
Instant now();

// How long `quillon run` waits for a tick in progress (the launch service's)
// to end: longer than a tick whose tool answers, much shorter than one whose
// tool hangs until its time limit.
std::chrono::milliseconds tickPatience();

}  // namespace quillon::companion
