#include "agent/outlook.h"

#include <limits>

#include "agent/agent.h"
#include "schedule/run_times.h"

namespace quillon {

namespace {

bool anyReady(const std::vector<Destination>& destinations) {
  for (const Destination& destination : destinations) {
    if (destination.isReady()) return true;
  }
  return false;
}

// `decide`, with the machine's probes asked only when the decision reaches
// their checks. Unmeasured, the power source counts as a battery and the idle
// time as less than any requirement, so the decision stops at the first of
// the two checks that it reaches and that applies; only then is that probe
// asked and the decision taken again. A probe has no side effect, so one
// whose answer cannot change the decision is simply not asked (on Linux the
// idle probe starts a program of its own).
BackupDecision decideProbing(const BackupSchedule& schedule, std::optional<Instant> reference, Instant now,
                             bool backupRunning, bool destinationReady, const Calendar& calendar, Outside& outside) {
  Conditions conditions{.onPower = false,
                        .idleSeconds = -std::numeric_limits<double>::infinity(),
                        .backupRunning = backupRunning,
                        .destinationReady = destinationReady};
  BackupDecision decision = decide(schedule, reference, now, conditions, calendar);
  if (decision == BackupDecision::wait(WaitReason::onBattery())) {
    conditions.onPower = outside.isOnPower();
    decision = decide(schedule, reference, now, conditions, calendar);
  }
  if (decision == BackupDecision::wait(WaitReason::inUse())) {
    conditions.idleSeconds = outside.idleSeconds();
    decision = decide(schedule, reference, now, conditions, calendar);
  }
  return decision;
}

}  // namespace

Agent::Outlook Agent::outlook(const BackupSchedule& schedule, const AgentState& state,
                              const std::optional<BackupStatus>& status, Instant now, const Calendar& calendar,
                              Outside& outside) {
  const auto destinations = outside.destinations();
  const auto preferences = outside.preferences();
  return outlook(schedule, state, status, destinations, preferences, now, calendar, outside);
}

Agent::Outlook Agent::outlook(const BackupSchedule& schedule, const AgentState& state,
                              const std::optional<BackupStatus>& status,
                              const Expected<std::vector<Destination>>& destinations,
                              const Expected<TimeMachinePreferences>& preferences, Instant now,
                              const Calendar& calendar, Outside& outside) {
  const std::optional<Instant> lastBackup = preferences ? preferences->lastBackup : std::nullopt;
  const auto known = preferences ? std::optional(*preferences) : std::nullopt;
  const auto referenceInstant = reference(state, known, now);
  const BackupDecision decision = decideProbing(schedule, referenceInstant, now, status && status->running,
                                                destinations && anyReady(*destinations), calendar, outside);
  return Outlook{decision, lastBackup, referenceInstant, upcomingRun(schedule, referenceInstant, now, calendar)};
}

}  // namespace quillon
