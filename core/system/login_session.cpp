/*
 * Works out how long a login session has been idle from "name=value" lines, searching the text
 * from its start for each property.
 */
#include "system/login_session.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace quillon {
namespace {

std::optional<std::string_view> property(std::string_view properties, std::string_view name) {
  // With "=" in the prefix, a longer name that merely begins with `name` does not match.
  const std::string prefix = std::string(name) + "=";
  while (!properties.empty()) {
    const auto end = properties.find('\n');
    const std::string_view line = properties.substr(0, end);
    if (line.starts_with(prefix)) return line.substr(prefix.size());
    if (end == std::string_view::npos) break;
    properties.remove_prefix(end + 1);
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> sessionIdleNanoseconds(std::string_view properties, Instant now) {
  const auto idle = property(properties, "IdleHint");
  if (idle == "no") return 0.0;
  if (idle != "yes") return std::nullopt;
  const auto since = property(properties, "IdleSinceHint");
  if (!since) return std::nullopt;
  std::uint64_t microseconds = 0;
  const auto [end, error] = std::from_chars(since->data(), since->data() + since->size(), microseconds);
  // The whole value must be digits: "12x" stops early and is refused, and 0 counts as no start
  // time.
  if (error != std::errc() || end != since->data() + since->size() || microseconds == 0) return std::nullopt;
  // Microseconds become seconds first: a hint of 1,000,000,000 is 1000 s, so at 1002.5 s the
  // session has been idle for 2.5 s.
  const double idleSeconds = now.unixSeconds() - static_cast<double>(microseconds) / 1e6;
  // A clock set back since the hint would give a negative time.
  return idleSeconds > 0 ? idleSeconds * 1e9 : 0.0;
}

}  // namespace quillon
