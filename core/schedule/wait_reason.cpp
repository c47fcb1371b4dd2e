/*
 * Turns a wait reason into a sentence for the user, and to and from its stored JSON. Writer and
 * reader share one key table, so both use the same member name for a case. Only the quiet-hours
 * case carries data, its end time, and only there can writing fail.
 */
#include "schedule/wait_reason.h"

#include <string_view>

#include "region/renderings.h"
#include "util/case_names.h"

namespace quillon {

namespace {

// The member that holds each case in the stored form.
constexpr CaseNames<WaitReason::Case, 5> kKeys{{{
    {WaitReason::Case::quietHours, "quietHours"},
    {WaitReason::Case::onBattery, "onBattery"},
    {WaitReason::Case::inUse, "inUse"},
    {WaitReason::Case::backupRunning, "backupRunning"},
    {WaitReason::Case::destinationMissing, "destinationMissing"},
}}};

}  // namespace

std::string WaitReason::summary(const Renderings& renderings) const {
  switch (case_) {
    case Case::quietHours: return "Waiting for quiet hours to end at " + renderings.shortTime(until_.value_or(Instant()));
    case Case::onBattery: return "Waiting for the Mac to be connected to power";
    case Case::inUse: return "Waiting for the Mac to be idle";
    case Case::backupRunning: return "A backup is already running";
    case Case::destinationMissing: return "Waiting for the backup disk to be connected";
  }
  // Each case above returns, so this is reached only with a value outside the enumeration.
  return {};
}

Expected<Json> toJson(const WaitReason& reason) {
  Json payload = Json::object();
  if (reason.kind() == WaitReason::Case::quietHours) {
    auto until = json::dateValue(reason.until().value_or(Instant()));
    if (!until) return std::unexpected(until.error());
    payload["until"] = std::move(*until);
  }
  return Json{{std::string(kKeys.textOf(reason.kind())), std::move(payload)}};
}

Expected<WaitReason> WaitReason::fromJson(const Json& value) {
  if (!value.is_object()) return std::unexpected(json::typeMismatch("WaitReason", "an object"));
  const Json* payload = nullptr;
  Case kind = Case::onBattery;
  // The loop tries every key instead of stopping at the first hit, so an object naming two cases
  // counts 2 and is rejected. Members outside the table are not counted: {"inUse": {}, "x": 1}
  // still reads as inUse.
  int counted = 0;
  for (const auto& [candidate, key] : kKeys.entries) {
    const auto found = value.find(key);
    if (found == value.end()) continue;
    ++counted;
    payload = &*found;
    kind = candidate;
  }
  // Must come before the dereference below: a count of 1 also means that payload is set and kind
  // no longer holds its initial value.
  if (counted != 1) return failure("Invalid number of keys found, expected one.");
  if (!payload->is_object()) return std::unexpected(json::typeMismatch(kKeys.textOf(kind), "an object"));
  if (kind != Case::quietHours) return WaitReason(kind);
  Instant until;
  std::optional<Error> error;
  json::take(json::dateMember(*payload, "until"), until, error);
  if (error) return std::unexpected(*error);
  return quietHours(until);
}

}  // namespace quillon
