/*
 * Reads the wall clock as fractional Unix seconds, and compares optional instants.
 */
#include "util/instant.h"

#include <chrono>

namespace quillon {

Instant Instant::now() {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return fromUnixSeconds(std::chrono::duration<double>(sinceEpoch).count());
}

std::optional<Instant> later(std::optional<Instant> a, std::optional<Instant> b) {
  if (!a) return b;
  if (!b) return a;
  // Both are present here; equal instants give `a`.
  return *a < *b ? b : a;
}

}  // namespace quillon
