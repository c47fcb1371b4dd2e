/*
 * Passes the idle time on only when the answer's kind says that it holds one.
 */
#include "system/system_sources.h"

namespace quillon::SystemSources {

std::optional<double> idleNanosecondsFrom(const IdleAnswer& answer) {
  if (answer.kind != IdleAnswer::Kind::nanoseconds) return std::nullopt;
  return static_cast<double>(answer.nanoseconds);
}

}  // namespace quillon::SystemSources
