#pragma once

#include <chrono>
#include <functional>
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
//
// Ticks take turns, in every process (the launch service's agent, `quillon
// run`, the companion application): the tick holds the store's tick lock
// from loading the state to saving it. A tick that finds another one
// running does nothing and reports `anotherTickLine` alone. A dry run
// changes nothing, so it takes no turn and never waits. A tick that cannot
// take its turn at all (no folder, a lock file that cannot be opened or
// locked) does nothing either and reports `noTurnOpening` and why.
std::string tick(Instant now, const Store& store, bool dryRun, Outside& outside = Outside::system());

// The report of a tick that found another one running.
inline constexpr std::string_view anotherTickLine = "Another check is running";

// The start of the report of a tick that could not take its turn.
inline constexpr std::string_view noTurnOpening = "Nothing was done, since the check could not take its turn: ";

// A tick as above that waits up to `patience` for a tick in progress to end;
// absent, with nothing done, when it still runs then. The tick's instant is
// read from `clock` once the turn has come, so that it is never earlier than
// that of the tick it waited for.
std::optional<std::string> tickInTurn(const Store& store, bool dryRun, std::chrono::milliseconds patience,
                                      const std::function<Instant()>& clock, Outside& outside = Outside::system());

// "Backups are paused until " and the end of the pause, or "resumed" for a
// pause without an end.
std::string pausedLine(const BackupPause& pause, const Renderings& renderings);

// The log's message when a pause ends by itself.
inline constexpr std::string_view pauseEndedMessage = Store::pauseEndedMessage;

// The instant the schedule counts from: the later of Time Machine's last
// backup and the agent's last attempt; absent when neither is known. Each
// counts only when it is not later than `now`: one in the future (a clock
// once set ahead, a restored virtual machine, a backup disk from a machine
// with a wrong clock) would hold the schedule back until then, so it is
// taken as absent, and the backup this allows starts a real attempt.
std::optional<Instant> reference(const AgentState& state, const std::optional<TimeMachinePreferences>& preferences,
                                 Instant now);

}  // namespace quillon::Agent
