#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "agent/outside.h"
#include "store/store.h"
#include "timemachine/time_machine_preferences.h"
#include "util/instant.h"

namespace quillon::Agent {

// One pass of the agent: load settings and state, clean up snapshots when
// the policy is on, gather the conditions, decide, start a backup when it is
// due and may start, log, save the state. While a pause holds (Store's
// "pause.json") and the schedule is on, no backup starts and the decision
// line is pausedLine; a pause that has run out is removed and its end
// logged. Returns the report of one or two
// lines (no final line feed). A dry run reads and decides the same way but
// deletes, thins, starts, logs and saves nothing. Never fails.
std::string tick(Instant now, const Store& store, bool dryRun, Outside& outside = Outside::system());

// "Backups are paused until " and the end of the pause, or "resumed" for a
// pause without an end.
std::string pausedLine(const BackupPause& pause, const Region& region);

// The log's message when a pause ends by itself.
inline constexpr std::string_view pauseEndedMessage = "Resumed backups: the pause ended";

// The instant the schedule counts from: the later of Time Machine's last
// backup and the agent's last attempt; absent when neither is known. Each
// counts only when it is not later than `now`: one in the future (a clock
// once set ahead, a restored virtual machine, a backup disk from a machine
// with a wrong clock) would hold the schedule back until then, so it is
// taken as absent, and the backup this allows starts a real attempt.
std::optional<Instant> reference(const AgentState& state, const std::optional<TimeMachinePreferences>& preferences,
                                 Instant now);

}  // namespace quillon::Agent
