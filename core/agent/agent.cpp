#include "agent/agent.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "agent/health.h"
#include "agent/outlook.h"
#include "region/remembered_rendering.h"
#include "store/managed_settings.h"

namespace quillon {

namespace {

// The tick's own record of its last "Next backup" date, in the cache folder;
// no one else reads it.
constexpr std::string_view kRenderingsFile = "renderings.json";

// The next backup's date for the report. Most ticks find the same next run
// as the one before, so its rendering is remembered in the cache folder:
// those ticks read it back and never load the platform's formatters. A dry
// run reads the record but leaves it as it is.
std::string nextBackupText(Instant next, bool dryRun, Outside& outside) {
  const Renderings& renderings = outside.renderings();
  const auto cache = outside.cacheDirectory();
  if (!cache) return renderings.shortDateTime(next);
  return rememberedShortDateTime(renderings, next, *cache / kRenderingsFile,
                                 dryRun ? Remembering::readOnly : Remembering::readAndWrite);
}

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
    return "Next backup " + nextBackupText(*notDue->next, dryRun, outside);
  }
  if (const auto* wait = decision.as<BackupDecision::Wait>()) {
    state.waiting = wait->reason;
    return wait->reason.summary(outside.renderings());
  }
  if (dryRun) return "Would start a backup";
  // The attempt is recorded before it is made: the schedule counts from it,
  // so an attempt that cannot be recorded (a full disk, a state file that
  // cannot be replaced) would be made again at every tick. It is not made.
  const std::optional<Instant> previousAttempt = state.lastAttempt;
  state.lastAttempt = now;
  state.lastCheck = now;
  if (const auto saved = store.save(state); !saved) {
    state.lastAttempt = previousAttempt;
    const std::string reason = "its start couldn't be recorded: " + saved.error().description;
    store.log(ActivityEntry::Kind::error, std::string(Agent::startFailedOpening) + reason);
    return "No backup started, since " + reason;
  }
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
// logged (outside a dry run), so that it ends by itself. The removal takes
// the edit turn and removes only the pause read here: one that a person
// saved meanwhile stays, and holds from this tick on. One that starts after
// now holds nothing and stays for `quillon status` to name.
std::optional<BackupPause> currentPause(Instant now, const Store& store, bool dryRun, Outside& outside) {
  auto pause = store.loadPause();
  if (!pause || pause->holds(now)) return pause;
  if (!pause->isOver(now)) return std::nullopt;
  if (dryRun) return std::nullopt;
  outside.pauseFoundOver();
  const auto ended = store.endPause(*pause);
  if (!ended || *ended) return std::nullopt;
  // A pause saved meanwhile holds from this tick on.
  auto newer = store.loadPause();
  if (newer && newer->holds(now)) return newer;
  return std::nullopt;
}

// 16 hex digits of the 64-bit FNV-1a hash of `texts`, one after another
// with a line feed after each: the same on every platform and release, as
// the state file that keeps it outlives both.
std::string digest(const std::vector<std::string>& texts) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  const auto add = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  };
  for (const std::string& text : texts) {
    for (const char c : text) add(static_cast<unsigned char>(c));
    add('\n');
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex(16, '0');
  for (std::size_t i = 0; i < hex.size(); ++i) hex[i] = digits[(hash >> (60 - 4 * i)) & 0xf];
  return hex;
}

// Logs the problems of the organization's settings once: the state keeps a
// digest of those last logged, so the same problems at the next tick say
// nothing, and changed ones, or ones that come back, are logged again.
void logManagedProblems(const ManagedReading& managed, const Store& store, bool dryRun, AgentState& state) {
  if (managed.problems.empty()) {
    state.managedProblems.reset();
    return;
  }
  std::vector<std::string> texts;
  for (const SettingsProblem& problem : managed.problems) texts.push_back(managedProblemText(managed, problem));
  const std::string logged = digest(texts);
  if (dryRun || state.managedProblems == logged) return;
  for (const std::string& text : texts) store.log(ActivityEntry::Kind::error, text);
  state.managedProblems = logged;
}

// The tick itself, once it is its turn.
std::string tickInOwnTurn(Instant now, const Store& store, bool dryRun, Outside& outside) {
  // The organization's values over the person's own, read once for the tick.
  const ManagedReading managed = store.managedSettings();
  const QuillonSettings settings = managed.forced.appliedTo(store.loadOwnSettings());
  AgentState state = store.loadState();
  logManagedProblems(managed, store, dryRun, state);
  const AgentState loaded = state;
  const std::optional<BackupStatus> status = valueOrNothing(outside.status());
  // Fetched once: the cleanup reads the snapshot stamps with it, the decision
  // reckons with it.
  const Calendar calendar = outside.calendar();

  std::vector<std::string> lines;
  if (auto line = cleanupLine(settings, status, now, calendar, store, dryRun, outside, state)) {
    lines.push_back(std::move(*line));
  }

  const BackupDecision decision = Agent::outlook(settings.schedule, loaded, status, now, calendar, outside).decision;
  // A pause holds a backup back whatever the decision, except that of a
  // schedule that is off, which has nothing to hold.
  if (const auto pause = currentPause(now, store, dryRun, outside); pause && !decision.as<BackupDecision::Off>()) {
    state.waiting.reset();
    lines.push_back(Agent::pausedLine(*pause, outside.renderings()));
  } else {
    lines.push_back(act(decision, now, store, dryRun, outside, state));
  }
  if (!dryRun) {
    state.lastCheck = now;
    (void)store.save(state);
  }

  std::string report = lines.front();
  for (std::size_t i = 1; i < lines.size(); ++i) report += "\n" + lines[i];
  return report;
}

}  // namespace

std::string Agent::pausedLine(const BackupPause& pause, const Renderings& renderings) {
  return "Backups are paused until " + (pause.until ? renderings.shortDateTime(*pause.until) : std::string("resumed"));
}

std::optional<Instant> Agent::reference(const AgentState& state,
                                        const std::optional<TimeMachinePreferences>& preferences, Instant now) {
  const auto past = [now](std::optional<Instant> instant) {
    return instant && *instant <= now ? instant : std::nullopt;
  };
  return later(past(preferences ? preferences->lastBackup : std::nullopt), past(state.lastAttempt));
}

std::optional<std::string> Agent::tickInTurn(const Store& store, bool dryRun, std::chrono::milliseconds patience,
                                             const std::function<Instant()>& clock, Outside& outside) {
  if (dryRun) return tickInOwnTurn(clock(), store, dryRun, outside);
  // Without its turn a tick could act beside another one (two backups
  // started, snapshots deleted twice), so it does nothing and says why.
  const auto turn = store.lockTicks(patience);
  if (!turn) return std::string(noTurnOpening) + turn.error().description;
  if (!*turn) return std::nullopt;
  return tickInOwnTurn(clock(), store, dryRun, outside);
}

std::string Agent::tick(Instant now, const Store& store, bool dryRun, Outside& outside) {
  const auto atNow = [now] { return now; };
  return tickInTurn(store, dryRun, std::chrono::milliseconds(0), atNow, outside).value_or(std::string(anotherTickLine));
}

}  // namespace quillon
