#include "agent/agent.h"

#include <vector>

#include "agent/health.h"
#include "agent/outlook.h"
#include "util/date_format.h"

namespace quillon {

namespace {

// The tick's cleanup step: the report line, and whether the cleanup ran.
std::optional<std::string> cleanupLine(const QuillonSettings& settings, const std::optional<BackupStatus>& status,
                                       Instant now, const Calendar& calendar, const Store& store, bool dryRun,
                                       Outside& outside, AgentState& state) {
  if (!settings.snapshots.isEnabled) return std::nullopt;
  if (!status) return "Cleanup skipped: the backup status couldn't be read";
  if (status->running) return "Cleanup skipped while a backup runs";
  const CleanupResult result = Agent::cleanUp(settings.snapshots, now, store, dryRun, outside, calendar);
  if (!dryRun) state.lastCleanup = now;
  const auto summary = result.summary(outside);
  if (!summary) return "No snapshots to clean up";
  return dryRun ? "Would run: " + *summary : *summary;
}

// Acts on the decision and returns its report line.
std::string act(const BackupDecision& decision, Instant now, const Store& store, bool dryRun, Outside& outside,
                AgentState& state) {
  state.waiting.reset();
  if (decision.as<BackupDecision::Off>()) return "Schedule is off";
  if (const auto* notDue = decision.as<BackupDecision::NotDue>()) {
    if (!notDue->next) return "No backup times set";
    return "Next backup " + shortDateTime(*notDue->next, outside.region());
  }
  if (const auto* wait = decision.as<BackupDecision::Wait>()) {
    state.waiting = wait->reason;
    return wait->reason.summary(outside.region());
  }
  if (dryRun) return "Would start a backup";
  state.lastAttempt = now;
  const auto started = outside.startBackup();
  if (!started) {
    const std::string& description = started.error().description;
    store.log(ActivityEntry::Kind::error, std::string(Agent::startFailedOpening) + description);
    return "Backup failed to start: " + description;
  }
  store.log(ActivityEntry::Kind::backup, Agent::startedMessage);
  return "Started a backup";
}

// The pause that holds now; one that has run out is removed and its end
// logged (outside a dry run), so that it ends by itself.
std::optional<BackupPause> currentPause(Instant now, const Store& store, bool dryRun) {
  auto pause = store.loadPause();
  if (!pause || pause->holds(now)) return pause;
  if (!dryRun && store.clearPause()) store.log(ActivityEntry::Kind::backup, Agent::pauseEndedMessage);
  return std::nullopt;
}

}  // namespace

std::string Agent::pausedLine(const BackupPause& pause, const Region& region) {
  return "Backups are paused until " + (pause.until ? shortDateTime(*pause.until, region) : std::string("resumed"));
}

std::optional<Instant> Agent::reference(const AgentState& state,
                                        const std::optional<TimeMachinePreferences>& preferences, Instant now) {
  const auto past = [now](std::optional<Instant> instant) {
    return instant && *instant <= now ? instant : std::nullopt;
  };
  return later(past(preferences ? preferences->lastBackup : std::nullopt), past(state.lastAttempt));
}

std::string Agent::tick(Instant now, const Store& store, bool dryRun, Outside& outside) {
  const QuillonSettings settings = store.loadSettings();
  AgentState state = store.loadState();
  const AgentState loaded = state;
  const std::optional<BackupStatus> status = valueOrNothing(outside.status());
  // Fetched once: the cleanup reads the snapshot stamps with it, the decision
  // reckons with it.
  const Calendar calendar = outside.calendar();

  std::vector<std::string> lines;
  if (auto line = cleanupLine(settings, status, now, calendar, store, dryRun, outside, state)) {
    lines.push_back(std::move(*line));
  }

  const BackupDecision decision = outlook(settings.schedule, loaded, status, now, calendar, outside).decision;
  // A pause holds a backup back whatever the decision, except that of a
  // schedule that is off, which has nothing to hold.
  if (const auto pause = currentPause(now, store, dryRun); pause && !decision.as<BackupDecision::Off>()) {
    state.waiting.reset();
    lines.push_back(pausedLine(*pause, outside.region()));
  } else {
    lines.push_back(act(decision, now, store, dryRun, outside, state));
  }
  if (!dryRun) {
    state.lastCheck = now;
    store.save(state);
  }

  std::string report = lines.front();
  for (std::size_t i = 1; i < lines.size(); ++i) report += "\n" + lines[i];
  return report;
}

}  // namespace quillon
