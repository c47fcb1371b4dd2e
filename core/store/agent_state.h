#pragma once

#include <optional>
#include <string>

#include "schedule/wait_reason.h"
#include "util/error.h"
#include "util/instant.h"
#include "util/json.h"

namespace quillon {

// What the agent remembers between ticks, kept in "state.json".
struct AgentState {
  std::optional<Instant> lastAttempt;  // the last start of a backup, successful or not
  std::optional<Instant> lastCleanup;
  std::optional<Instant> lastCheck;
  std::optional<WaitReason> waiting;  // why a due backup waits; absent when none does
  // A digest of the problems of the organization's settings that were last
  // logged (16 hex digits), so that they are logged once, not at every
  // tick; absent when there were none.
  std::optional<std::string> managedProblems{};

  bool operator==(const AgentState&) const = default;

  // Every member is optional, and null reads as absent; a member that is
  // present must be valid, or the whole record fails.
  static Expected<AgentState> fromJson(const Json& value);
};

// Absent fields write no member, so the default state is {}. Fails only for
// an instant that the date form cannot hold.
Expected<Json> toJson(const AgentState& state);

}  // namespace quillon
