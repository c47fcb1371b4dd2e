/*
 * Checks how the login manager's property text, together with a given current time, becomes an
 * idle time in nanoseconds, or no value when the text doesn't settle it.
 */
#include "system/login_session.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(SessionIdleNanoseconds, ReadsTheLoginManagersIdleHint) {
  const Instant now = Instant::fromUnixSeconds(1'800'000'100);
  // IdleSinceHint counts microseconds since the Unix epoch: 1800000100 s less 1800000098.5 s
  // leaves 1.5e9 ns. Zero (in use, or a start later than `now`) is kept apart from nullopt
  // (unknown).
  const struct {
    const char* name;
    const char* properties;
    std::optional<double> nanoseconds;
  } cases[] = {
      {"idle for 100 s", "IdleHint=yes\nIdleSinceHint=1800000000000000\n", 100e9},
      {"idle for 1.5 s", "IdleSinceHint=1800000098500000\nIdleHint=yes\n", 1.5e9},
      {"in use", "IdleHint=no\nIdleSinceHint=1700000000000000\n", 0.0},
      {"idle since a future time", "IdleHint=yes\nIdleSinceHint=1900000000000000\n", 0.0},
      {"idle without a start time", "IdleHint=yes\nIdleSinceHint=0\n", std::nullopt},
      {"malformed start time", "IdleHint=yes\nIdleSinceHint=12a\n", std::nullopt},
      {"no hint at all", "Name=user\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sessionIdleNanoseconds(c.properties, now), c.nanoseconds);
  }
}

}  // namespace
}  // namespace quillon
