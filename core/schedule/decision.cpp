#include "schedule/decision.h"

#include "schedule/run_times.h"
#include "util/saturating.h"

namespace quillon {

BackupDecision decide(const BackupSchedule& schedule, std::optional<Instant> reference, Instant now,
                      const Conditions& conditions, const Calendar& calendar) {
  if (!schedule.isEnabled) return BackupDecision::off();

  const auto next = nextRun(schedule, reference, now, calendar);
  if (!next) return BackupDecision::notDue(std::nullopt);
  if (*next > now) return BackupDecision::notDue(next);

  if (isQuiet(schedule, now, calendar)) {
    // isQuiet only holds for an end time the calendar can produce, so the
    // end is known here except on a calendar that fails altogether.
    if (const auto end = quietEnd(schedule, now, calendar)) return BackupDecision::wait(WaitReason::quietHours(*end));
  }
  if (schedule.requiresPower && !conditions.onPower) return BackupDecision::wait(WaitReason::onBattery());
  // Saturated, so an absurd idle requirement simply never becomes satisfied.
  const std::int64_t requiredSeconds = saturatingMultiply(schedule.idleMinutes, 60);
  if (schedule.waitsForIdle && conditions.idleSeconds < static_cast<double>(requiredSeconds)) {
    return BackupDecision::wait(WaitReason::inUse());
  }
  if (conditions.backupRunning) return BackupDecision::wait(WaitReason::backupRunning());
  if (!conditions.destinationReady) return BackupDecision::wait(WaitReason::destinationMissing());
  return BackupDecision::start();
}

}  // namespace quillon
