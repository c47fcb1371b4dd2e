/*
 * Turns the agent's state into a JSON object and back. Both directions stop at the first failure
 * and return its error, so a caller gets a whole state or a whole object, never a part of one.
 * Absent optional fields are left out on writing and stay empty on reading, which lets a default
 * state survive the round trip.
 */
#include "store/agent_state.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace quillon {

namespace {

// A digest: 16 lowercase hex digits.
Expected<std::optional<std::string>> optionalDigestMember(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::optional<std::string>();
  // The order of these tests matters: get_ref throws on a value that is not a string, so is_string
  // has to come first. An uppercase digit fails as a wrong length does.
  const bool isDigest = found->is_string() && found->get_ref<const std::string&>().size() == 16 &&
                        std::ranges::all_of(found->get_ref<const std::string&>(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
  if (!isDigest) return std::unexpected(json::typeMismatch(key, "16 hexadecimal digits"));
  return std::optional(found->get<std::string>());
}

}  // namespace

Expected<AgentState> AgentState::fromJson(const Json& value) {
  if (!value.is_object()) return std::unexpected(json::typeMismatch("state", "an object"));
  AgentState state;
  std::optional<Error> error;
  using json::take;
  take(json::optionalDateMember(value, "lastAttempt"), state.lastAttempt, error) &&
      take(json::optionalDateMember(value, "lastCleanup"), state.lastCleanup, error) &&
      take(json::optionalDateMember(value, "lastCheck"), state.lastCheck, error) &&
      take(json::optionalRecordMember<WaitReason>(value, "waiting"), state.waiting, error) &&
      take(optionalDigestMember(value, "managedProblems"), state.managedProblems, error);
  if (error) return std::unexpected(*error);
  return state;
}

Expected<Json> toJson(const AgentState& state) {
  Json object = Json::object();
  // The three dates share one path; `*field` is the optional itself and `**field` the instant
  // within it.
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
  if (state.managedProblems) object["managedProblems"] = *state.managedProblems;
  return object;
}

}  // namespace quillon
