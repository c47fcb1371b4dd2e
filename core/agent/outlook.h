#pragma once

#include <optional>

#include "agent/outside.h"
#include "schedule/decision.h"
#include "store/agent_state.h"
#include "timemachine/backup_status.h"
#include "util/instant.h"

namespace quillon::Agent {

// The backup decision of a tick, and what it was made from.
struct Outlook {
  BackupDecision decision;
  std::optional<Instant> lastBackup;  // Time Machine's own, absent when unknown
  std::optional<Instant> reference;   // see reference()
  std::optional<Instant> upcoming;    // upcomingRun: when the next backup can be expected
};

// Gathers the conditions from `outside` and decides, as a tick does, given
// the state as loaded, the status as read (absent when it could not be) and
// the user's calendar. Acts on nothing.
Outlook outlook(const BackupSchedule& schedule, const AgentState& state, const std::optional<BackupStatus>& status,
                Instant now, const Calendar& calendar, Outside& outside);

// The same with the destinations and the preferences as already read (a
// failure counts as none, as in a tick); `outside` serves the probes alone.
Outlook outlook(const BackupSchedule& schedule, const AgentState& state, const std::optional<BackupStatus>& status,
                const Expected<std::vector<Destination>>& destinations,
                const Expected<TimeMachinePreferences>& preferences, Instant now, const Calendar& calendar,
                Outside& outside);

}  // namespace quillon::Agent
