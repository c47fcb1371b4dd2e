/*
 * Ties the companion to the system clock and sets its patience.
 */
#include "companion/clock.h"

namespace quillon::companion {

Instant now() { return Instant::now(); }

std::chrono::milliseconds tickPatience() { return std::chrono::seconds(10); }

}  // namespace quillon::companion
