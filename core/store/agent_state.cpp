#include "store/agent_state.h"

namespace quillon {

Expected<AgentState> AgentState::fromJson(const Json& value) {
  if (!value.is_object()) return std::unexpected(json::typeMismatch("state", "an object"));
  AgentState state;
  for (const auto& [key, field] : {std::pair{"lastAttempt", &state.lastAttempt},
                                   std::pair{"lastCleanup", &state.lastCleanup},
                                   std::pair{"lastCheck", &state.lastCheck}}) {
    auto read = json::optionalDateMember(value, key);
    if (!read) return std::unexpected(read.error());
    *field = *read;
  }
  if (const auto waiting = value.find("waiting"); waiting != value.end() && !waiting->is_null()) {
    auto read = WaitReason::fromJson(*waiting);
    if (!read) return std::unexpected(read.error());
    state.waiting = *read;
  }
  return state;
}

Expected<Json> toJson(const AgentState& state) {
  Json object = Json::object();
  for (const auto& [key, field] : {std::pair{"lastAttempt", &state.lastAttempt},
                                   std::pair{"lastCleanup", &state.lastCleanup},
                                   std::pair{"lastCheck", &state.lastCheck}}) {
    if (!*field) continue;
    auto date = json::dateValue(**field);
    if (!date) return std::unexpected(date.error());
    object[key] = std::move(*date);
  }
  if (state.waiting) {
    auto waiting = toJson(*state.waiting);
    if (!waiting) return std::unexpected(waiting.error());
    object["waiting"] = std::move(*waiting);
  }
  return object;
}

}  // namespace quillon
