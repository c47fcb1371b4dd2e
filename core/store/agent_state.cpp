#include "store/agent_state.h"

namespace quillon {

Expected<AgentState> AgentState::fromJson(const Json& value) {
  if (!value.is_object()) return std::unexpected(json::typeMismatch("state", "an object"));
  AgentState state;
  std::optional<Error> error;
  using json::take;
  take(json::optionalDateMember(value, "lastAttempt"), state.lastAttempt, error) &&
      take(json::optionalDateMember(value, "lastCleanup"), state.lastCleanup, error) &&
      take(json::optionalDateMember(value, "lastCheck"), state.lastCheck, error) &&
      take(json::optionalRecordMember<WaitReason>(value, "waiting"), state.waiting, error);
  if (error) return std::unexpected(*error);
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
