#pragma once

#include <optional>
#include <string>

#include "util/error.h"
#include "util/instant.h"
#include "util/json.h"

namespace quillon {

class Renderings;

// Why a due backup does not start. Stored in the agent's state as an object
// with one member named after the case: {"quietHours": {"until": date}},
// {"onBattery": {}}, ...
class WaitReason {
 public:
  enum class Case { quietHours, onBattery, inUse, backupRunning, destinationMissing };

  static WaitReason quietHours(Instant until) { return WaitReason(Case::quietHours, until); }
  static WaitReason onBattery() { return WaitReason(Case::onBattery); }
  static WaitReason inUse() { return WaitReason(Case::inUse); }
  static WaitReason backupRunning() { return WaitReason(Case::backupRunning); }
  static WaitReason destinationMissing() { return WaitReason(Case::destinationMissing); }

  Case kind() const { return case_; }
  // When quiet hours end; present for `quietHours` only.
  std::optional<Instant> until() const { return until_; }

  // One sentence for the user, without a final full stop. The quiet-hours
  // end is rendered as a short time of day by `renderings`.
  std::string summary(const Renderings& renderings) const;

  bool operator==(const WaitReason&) const = default;

  // Fails for a non-object, for anything but exactly one member named after a
  // case ("Invalid number of keys found, expected one."), for a case value
  // that is not an object, and for a quiet-hours value without a valid
  // "until" date.
  static Expected<WaitReason> fromJson(const Json& value);

 private:
  explicit WaitReason(Case kind, std::optional<Instant> until = std::nullopt) : case_(kind), until_(until) {}

  Case case_;
  std::optional<Instant> until_;
};

// Fails only when `until` lies outside what the date form can hold.
Expected<Json> toJson(const WaitReason& reason);

}  // namespace quillon
