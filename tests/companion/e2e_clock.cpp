// The clock of the end-to-end build of `quillon`: the instant in
// QUILLON_E2E_NOW (the store's date form) when it is set, so that tests can
// stand at a daylight-saving change; the system clock otherwise.

#include <cstdlib>

#include "companion/clock.h"
#include "util/iso8601.h"

namespace quillon::companion {

Instant now() {
  const char* fixed = std::getenv("QUILLON_E2E_NOW");
  if (fixed == nullptr) return Instant::now();
  return parseIso8601(fixed).value_or(Instant::now());
}

}  // namespace quillon::companion
