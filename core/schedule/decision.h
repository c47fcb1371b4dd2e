#pragma once

#include <optional>
#include <variant>

#include "schedule/backup_schedule.h"
#include "schedule/wait_reason.h"
#include "util/calendar.h"
#include "util/instant.h"

namespace quillon {

// The machine's state as the caller measured it.
struct Conditions {
  bool onPower;
  double idleSeconds;
  bool backupRunning;
  bool destinationReady;
};

// The outcome of one decision.
class BackupDecision {
 public:
  struct NotDue {
    std::optional<Instant> next;  // absent when the schedule yields no next run
    bool operator==(const NotDue&) const = default;
  };
  struct Wait {
    WaitReason reason;
    bool operator==(const Wait&) const = default;
  };
  struct Off {
    bool operator==(const Off&) const = default;
  };
  struct Start {
    bool operator==(const Start&) const = default;
  };

  static BackupDecision notDue(std::optional<Instant> next) { return BackupDecision(NotDue{next}); }
  static BackupDecision wait(WaitReason reason) { return BackupDecision(Wait{reason}); }
  static BackupDecision off() { return BackupDecision(Off{}); }
  static BackupDecision start() { return BackupDecision(Start{}); }

  const std::variant<NotDue, Wait, Off, Start>& value() const { return value_; }
  template <typename Case>
  const Case* as() const {
    return std::get_if<Case>(&value_);
  }

  bool operator==(const BackupDecision&) const = default;

 private:
  explicit BackupDecision(std::variant<NotDue, Wait, Off, Start> value) : value_(std::move(value)) {}
  std::variant<NotDue, Wait, Off, Start> value_;
};

// Whether a scheduled backup is off, not due, due but waiting, or may start.
// Checks in this order and stops at the first that applies: disabled; no
// next run or a next run after `now`; quiet hours; power; idle time; a
// running backup; the destination.
BackupDecision decide(const BackupSchedule& schedule, std::optional<Instant> reference, Instant now,
                      const Conditions& conditions, const Calendar& calendar);

}  // namespace quillon
