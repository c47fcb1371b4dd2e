// The clock of the end-to-end build of `quillon`: the instant in
// QUILLON_E2E_NOW (the store's date form, with a fraction of a second before
// the "Z" when wanted, as a real clock has one) when it is set, so that tests
// can stand at a daylight-saving change; the system clock otherwise. How long
// `quillon run` waits for another tick: QUILLON_E2E_TICK_PATIENCE_MS when
// set, so that a test of a run that gives up need not wait the full time.

#include <cstdlib>
#include <string>

#include "companion/clock.h"
#include "util/iso8601.h"

namespace quillon::companion {

Instant now() {
  const char* fixed = std::getenv("QUILLON_E2E_NOW");
  if (fixed == nullptr) return Instant::now();
  std::string text = fixed;
  double fraction = 0;
  if (const auto dot = text.find('.'); dot != std::string::npos && text.ends_with("Z")) {
    fraction = std::stod("0" + text.substr(dot, text.size() - 1 - dot));
    text = text.substr(0, dot) + "Z";
  }
  const auto whole = parseIso8601(text);
  return whole ? *whole + fraction : Instant::now();
}

std::chrono::milliseconds tickPatience() {
  const char* patience = std::getenv("QUILLON_E2E_TICK_PATIENCE_MS");
  if (patience == nullptr) return std::chrono::seconds(10);
  return std::chrono::milliseconds(std::stol(patience));
}

}  // namespace quillon::companion
