/*
 * Carries out quillon's commands and returns the process's exit status. A command works through
 * the Companion it is given: the files through store, the system through outside, the agent's
 * registration through service, and the time as one fixed now. It then prints either lines through
 * say() or one document through printJson(), with results on out and failures on err. The status
 * is 0 when the work was done, 1 when it failed or a check found something, and 2 when the
 * arguments of pause or set can't be understood.
 */
#include "companion/commands.h"

#include <algorithm>
#include <string_view>

#include "agent/agent.h"
#include "agent/attention.h"
#include "agent/doctor.h"
#include "agent/health.h"
#include "agent/history.h"
#include "agent/launch_agent.h"
#include "agent/outlook.h"
#include "companion/clock.h"
#include "companion/render.h"
#include "region/visible_text.h"
#include "schedule/run_times.h"
#include "snapshots/snapshot_policy.h"
#include "store/managed_settings.h"
#include "store/settings_check.h"
#include "store/settings_edit.h"
#include "store/settings_profile.h"
#include "store/store_paths.h"
#include "util/atomic_file.h"
#include "util/duration_text.h"
#include "util/json.h"
#include "util/uuid.h"

namespace quillon::companion {

namespace {

// Without a home folder the directory is empty and this would be a bare file name, looked up in
// the working directory; both callers therefore test for that first.
std::filesystem::path settingsPath(const Store& store) { return store.directory() / Store::settingsFileName; }

// What the companion prints is text from outside too (the tool's messages,
// the log, names of files), so each line goes through visibleText and the
// JSON through the writer that escapes control characters.
void printJson(std::ostream& out, const Json& document) { out << encodeReadable(document) << "\n"; }

// For a single line: the newline is added after the filter, which thus sees the text alone. Text
// of several lines goes through visibleLines instead.
void say(std::ostream& out, std::string_view line) { out << visibleText(line) << "\n"; }

// The --json forms of status, doctor and history are objects whose
// "formVersion" says which form they hold: a program that collects them
// (man/quillon.1, schemas/) relies on each member's name and meaning until
// the number changes. Members may be added within a form.
constexpr int statusFormVersion = 1;
constexpr int doctorFormVersion = 1;
constexpr int historyFormVersion = 1;

// A failure of the library's, whose text may run to more than one line.
void sayFailure(std::ostream& out, const Error& error) { out << visibleLines(error.description) << "\n"; }

// Instants go out in the store's own date form; one the form cannot hold is
// left out, as the store leaves it out of its files.
void putDate(Json& object, const char* name, const std::optional<Instant>& at) {
  // Absent or unwritable, the instant leaves the object as it was, so the member is missing unless
  // the caller put null there first, as status does for pausedUntil and history for started and
  // completed.
  if (!at) return;
  if (auto value = json::dateValue(*at)) object[name] = std::move(*value);
}

// With where "a.b", what "is wrong" and allowed "1 to 9" this gives "a.b: is wrong (allowed: 1 to
// 9)"; with an empty where the text starts at what.
std::string problemText(const SettingsProblem& problem) {
  std::string text = problem.where.empty() ? problem.what : problem.where + ": " + problem.what;
  if (!problem.allowed.empty()) text += " (allowed: " + problem.allowed + ")";
  return text;
}

// Why the agent cannot read settings.json, when it exists and cannot be.
// The startup volume's capacity, against which a free-space goal is checked;
// absent when the probe cannot tell.
std::optional<std::int64_t> startupCapacity(const Companion& companion) {
  const auto disk = companion.outside.startupDisk();
  return disk ? std::optional(disk->total) : std::nullopt;
}

// Nothing is returned without a home folder, without a reading, or for a file that has problems
// but still gives settings: this is about a file that can't be used at all. front() relies on a
// reading without settings carrying at least one problem.
std::optional<std::string> settingsProblem(const Store& store) {
  if (store.directory().empty()) return std::nullopt;
  const auto reading = readSettingsFile(settingsPath(store));
  if (!reading || reading->settings) return std::nullopt;
  return problemText(reading->problems.front());
}

// The keys the organization sets, after the lines that show their values.
std::optional<std::string> managedLine(const ManagedSettings& managed) {
  if (managed.empty()) return std::nullopt;
  std::string line = "Set by your organization: ";
  for (std::size_t i = 0; i < managed.paths.size(); ++i) line += (i == 0 ? "" : ", ") + managed.paths[i];
  return line;
}

// The names are part of the --json form. Start is what remains after the other three, so a kind
// added to BackupDecision would be reported as "start" until it gets a line here.
std::string decisionName(const BackupDecision& decision) {
  if (decision.as<BackupDecision::Off>()) return "off";
  if (decision.as<BackupDecision::NotDue>()) return "notDue";
  if (decision.as<BackupDecision::Wait>()) return "wait";
  return "start";
}

// The decision is asked before upcoming: a schedule that is off, waiting or due has its own
// sentence, and only one that is not due shows a time, or says that no times are set when there is
// none.
std::string nextText(const Agent::Outlook& outlook, const Renderings& renderings) {
  if (outlook.decision.as<BackupDecision::Off>()) return "none: the schedule is off";
  if (const auto* wait = outlook.decision.as<BackupDecision::Wait>()) {
    return "due; " + wait->reason.summary(renderings);
  }
  if (outlook.decision.as<BackupDecision::Start>()) return "due now: the agent starts it at its next start";
  if (!outlook.upcoming) return "none: no backup times set";
  return renderings.shortDateTime(*outlook.upcoming);
}

// Preferences that can't be read become nothing here, and the reference is then worked out from
// the state and the present alone, so next still answers.
std::optional<Instant> referenceNow(const Companion& companion, const AgentState& state) {
  auto preferences = companion.outside.preferences();
  return Agent::reference(state, valueOrNothing(std::move(preferences)), companion.now);
}

}  // namespace

// Both forms describe the same facts, gathered before the branch, and return the same exit status:
// 1 when attention() lists anything, otherwise 0. A script can thus test the status without
// reading the output.
int status(const Companion& companion, bool json) {
  const AgentState state = companion.store.loadState();
  const HealthFacts facts = Agent::healthFacts(companion.store, companion.outside, companion.service, companion.now);
  const QuillonSettings& settings = facts.inEffect;
  const auto backupStatus = facts.status ? std::optional(*facts.status) : std::nullopt;
  const bool running = backupStatus && backupStatus->running;
  const Calendar calendar = companion.outside.calendar();
  const Agent::Outlook outlook = Agent::outlook(settings.schedule, state, backupStatus, facts.destinations,
                                                facts.preferences, companion.now, calendar, companion.outside);
  std::optional<std::string> problem;
  if (facts.settings && !facts.settings->settings) problem = problemText(facts.settings->problems.front());
  const Renderings& renderings = companion.outside.renderings();
  const std::vector<AttentionItem> items = attention(facts, renderings);
  const int exitStatus = items.empty() ? 0 : 1;

  if (json) {
    Json document = Json::object();
    document["formVersion"] = statusFormVersion;
    document["decision"] = decisionName(outlook.decision);
    putDate(document, "next", outlook.upcoming);
    if (const auto* wait = outlook.decision.as<BackupDecision::Wait>()) {
      if (auto reason = toJson(wait->reason)) document["waiting"] = std::move(*reason);
    }
    putDate(document, "lastBackup", outlook.lastBackup);
    putDate(document, "lastAttempt", state.lastAttempt);
    putDate(document, "lastCheck", state.lastCheck);
    putDate(document, "lastCleanup", state.lastCleanup);
    document["registration"] = registrationName(companion.service);
    if (problem) document["settingsProblem"] = *problem;
    document["backupRunning"] = running;
    document["paused"] = facts.pause.has_value();
    // Null first, then the end over it if there is one: a pause until resumed gives paused true
    // with pausedUntil null, and paused is what tells it from no pause.
    document["pausedUntil"] = nullptr;
    if (facts.pause) putDate(document, "pausedUntil", facts.pause->until);
    document["attention"] = Json::array();
    for (const AttentionItem& item : items) document["attention"].push_back({{"code", item.code}, {"text", item.text}});
    document["managed"] = facts.managed.forced.paths;
    printJson(companion.out, document);
    return exitStatus;
  }
  std::ostream& out = companion.out;
  say(out, "Backups: " + scheduleLine(settings.schedule));
  if (running) say(out, "Now: a backup is running");
  // A pause takes the place of the next time only while the schedule is on; with the schedule off,
  // nextText says so, since ending the pause would start nothing.
  if (facts.pause && settings.schedule.isEnabled) {
    say(out, "Next backup: " + Agent::pausedLine(*facts.pause, renderings));
  } else {
    say(out, "Next backup: " + nextText(outlook, renderings));
  }
  say(out, "Last backup: " + dateText(outlook.lastBackup, renderings));
  say(out, "Last attempt: " + dateText(state.lastAttempt, renderings));
  say(out, "Last check: " + dateText(state.lastCheck, renderings));
  say(out, "Last cleanup: " + dateText(state.lastCleanup, renderings));
  say(out, "Snapshots: " + policyLine(settings.snapshots));
  if (const auto managed = managedLine(facts.managed.forced)) say(out, *managed);
  say(out, "Agent: " + registrationText(companion.service));
  if (!items.empty()) {
    say(out, "Needs attention:");
    for (const AttentionItem& item : items) say(out, "  " + item.text);
  }
  return exitStatus;
}

int doctor(const Companion& companion, bool json) {
  const HealthFacts facts = Agent::healthFacts(companion.store, companion.outside, companion.service, companion.now);
  const std::vector<DoctorCheck> checks = doctorChecks(facts, companion.outside.renderings());
  // A skipped check is neither a pass nor a problem.
  const bool anyFailed = std::ranges::any_of(checks, &DoctorCheck::failed);
  if (json) {
    Json document{{"formVersion", doctorFormVersion}, {"checks", Json::array()}};
    for (const DoctorCheck& check : checks) {
      document["checks"].push_back(
          {{"check", check.check}, {"outcome", DoctorCheck::outcomeNames.textOf(check.outcome)}, {"text", check.text}});
    }
    printJson(companion.out, document);
  } else {
    for (const DoctorCheck& check : checks) {
      // The marks are padded to six characters so that the texts line up.
      const char* mark = check.outcome == DoctorCheck::Outcome::passed   ? "ok    "
                         : check.outcome == DoctorCheck::Outcome::failed ? "FAIL  "
                                                                         : "skip  ";
      say(companion.out, mark + check.text);
    }
  }
  return anyFailed ? 1 : 0;
}

int next(const Companion& companion, std::size_t count, bool json) {
  const QuillonSettings settings = companion.store.loadSettings();
  const auto reference = referenceNow(companion, companion.store.loadState());
  const Calendar calendar = companion.outside.calendar();
  const auto runs = upcomingRuns(settings.schedule, reference, companion.now, calendar, count);
  if (json) {
    Json document = Json::array();
    for (const Instant run : runs) {
      if (auto value = json::dateValue(run)) document.push_back(std::move(*value));
    }
    printJson(companion.out, document);
    return 0;
  }
  if (runs.empty()) {
    say(companion.out, settings.schedule.isEnabled ? "No backup times set" : "The schedule is off");
    return 0;
  }
  const Renderings& renderings = companion.outside.renderings();
  for (const Instant run : runs) {
    // A run whose time has come or passed reads "now"; the subtraction is done only for later
    // ones, so the duration is above zero.
    say(companion.out,
        renderings.weekdayDateTime(run) + ", " +
            (run > companion.now ? "in " + renderings.duration(run - companion.now) : std::string("now")));
  }
  return 0;
}

int history(const Companion& companion, std::size_t limit, bool json) {
  auto preferences = companion.outside.preferences();
  // Not fatal: the log alone still gives a history. The warning goes to err, which leaves the JSON
  // on out parseable, and the exit status at the end is 1.
  if (!preferences) {
    say(companion.err, "Time Machine's own dates of completed backups can't be read, so none is shown as completed: " +
                           preferences.error().description);
  }
  // The log is read backwards from its end, only as far as the limit needs.
  const Store& store = companion.store;
  std::vector<HistoryItem> items =
      backupHistory([&store](const auto& take) { store.visitActivity(take); },
                    preferences ? preferences->backupDates : std::vector<Instant>(), limit);
  // The newest start is the backup that runs now, not one of unknown end.
  if (const auto now = companion.outside.status(); now && now->running) markRunning(items);
  if (json) {
    Json document{{"formVersion", historyFormVersion}, {"backups", Json::array()}};
    for (const HistoryItem& item : items) {
      // These four members are in every entry, the first three null until something is known;
      // reason is added only when there is one.
      Json entry{{"started", nullptr},
                 {"completed", nullptr},
                 {"seconds", nullptr},
                 {"outcome", HistoryItem::outcomeNames.textOf(item.outcome)}};
      putDate(entry, "started", item.started);
      putDate(entry, "completed", item.completed);
      if (const auto seconds = item.seconds()) entry["seconds"] = static_cast<std::int64_t>(*seconds);
      if (!item.reason.empty()) entry["reason"] = item.reason;
      document["backups"].push_back(std::move(entry));
    }
    printJson(companion.out, document);
    return preferences ? 0 : 1;
  }
  const Renderings& renderings = companion.outside.renderings();
  if (items.empty()) say(companion.out, "No backups on record");
  for (const HistoryItem& item : items) {
    std::string line = item.started ? "started " + renderings.shortDateTime(*item.started) : "started by Time Machine";
    // The completed case reads item.completed without a test: that outcome must come with its
    // date. The switch has no default, so a compiler that warns about unhandled enumerators points
    // here when one is added.
    switch (item.outcome) {
      case HistoryItem::Outcome::completed:
        line += ", completed " + renderings.shortDateTime(*item.completed);
        if (const auto seconds = item.seconds()) line += " (" + renderings.duration(*seconds) + ")";
        break;
      case HistoryItem::Outcome::failed:
        line += ", failed to start: " + item.reason;
        break;
      case HistoryItem::Outcome::unknown:
        line += ", not known to have completed";
        break;
      case HistoryItem::Outcome::running:
        line += ", running now";
        break;
    }
    say(companion.out, line);
  }
  return preferences ? 0 : 1;
}

// An empty duration means a pause with no end: seconds, and then until, stay absent. A text that
// can't be parsed returns 2 before the store is touched; a pause the store can't record returns 1.
int pause(const Companion& companion, const std::string& duration) {
  std::optional<double> seconds;
  if (!duration.empty()) {
    seconds = parseDuration(duration);
    if (!seconds) {
      say(companion.err, "quillon pause: \"" + duration +
                             "\" is not a duration: a whole number followed by m, h or d (30m, 2h, 1d), up to 366d");
      companion.err << "Run \"quillon pause --help\" for more information.\n";
      return 2;
    }
  }
  const std::optional<Instant> until = seconds ? std::optional(companion.now + *seconds) : std::nullopt;
  const Renderings& renderings = companion.outside.renderings();
  const auto paused = companion.store.pause(companion.now, until, renderings);
  if (!paused) {
    sayFailure(companion.err, paused.error());
    return 1;
  }
  // The line comes from the pause the store returned, not from the one asked for.
  say(companion.out, Agent::pausedLine(*paused, renderings));
  return 0;
}

int resume(const Companion& companion) {
  const auto resumed = companion.store.resume(companion.now);
  // resumed is a result that holds a bool: this test is for failure, while *resumed below says
  // whether there was a pause to end. Having none is no failure and also returns 0.
  if (!resumed) {
    sayFailure(companion.err, resumed.error());
    return 1;
  }
  companion.out << (*resumed ? "Resumed backups" : "Backups are not paused") << "\n";
  return 0;
}

int log(const Companion& companion, std::size_t limit, bool json) {
  std::vector<ActivityEntry> entries = companion.store.activity(limit);
  // The limit picks the newest entries, which the store returns first; turned round, they read
  // from oldest to newest, with the latest nearest the prompt.
  std::reverse(entries.begin(), entries.end());
  if (json) {
    Json document = Json::array();
    for (const ActivityEntry& entry : entries) {
      if (auto value = toJson(entry)) document.push_back(std::move(*value));
    }
    printJson(companion.out, document);
    return 0;
  }
  if (entries.empty()) say(companion.out, "The activity log is empty");
  const Renderings& renderings = companion.outside.renderings();
  for (const ActivityEntry& entry : entries) {
    say(companion.out, renderings.shortDateTime(entry.date) + "  " + std::string(ActivityEntry::rawValue(entry.kind)) +
                           "  " + entry.message);
  }
  return 0;
}

int clearLog(const Companion& companion) {
  if (const auto cleared = companion.store.clearActivity(); !cleared) {
    sayFailure(companion.err, cleared.error());
    return 1;
  }
  companion.out << "Cleared the activity log\n";
  return 0;
}

int check(const Companion& companion) {
  if (companion.store.directory().empty()) {
    companion.err << "There is no home folder, so there are no settings to check\n";
    return 1;
  }
  const std::string path = settingsPath(companion.store).string();
  // A missing file is no mistake: the agent then does nothing, as it should
  // before anything was chosen.
  const auto reading = readSettingsFile(path, startupCapacity(companion));
  const ManagedReading managed = companion.store.managedSettings();
  if (reading && !reading->settings) {
    say(companion.out, path + ": the agent can't read this file and uses the defaults (everything off)");
  }
  if (reading) {
    for (const SettingsProblem& problem : reading->problems) say(companion.out, path + ": " + problemText(problem));
  }
  for (const SettingsProblem& problem : managed.problems) say(companion.out, managedProblemText(managed, problem));
  // 1 for any problem in the file or in the managed values, even when the settings could still be
  // used; a missing file with no managed problem gives 0.
  return (reading && !reading->problems.empty()) || !managed.problems.empty() ? 1 : 0;
}

int settings(const Companion& companion, bool json) {
  const ManagedSettings managed = companion.store.managedSettings().forced;
  // The organization's values are laid over the user's own, and managed is kept so that both forms
  // can mark which keys it forces.
  const QuillonSettings current = managed.appliedTo(companion.store.loadOwnSettings());
  if (json) {
    // The file's own form, as the store writes it, while nothing is forced.
    Json document = toJson(current);
    if (!managed.empty()) document["managed"] = managed.paths;
    printJson(companion.out, document);
    return 0;
  }
  std::ostream& out = companion.out;
  if (const auto problem = settingsProblem(companion.store)) {
    say(out, "The defaults, since settings.json can't be read: " + *problem);
  }
  say(out, "Backups: " + scheduleLine(current.schedule));
  say(out, "Snapshots: " + policyLine(current.snapshots));
  for (const SettingKey& key : settingKeys) {
    const std::string path = key.path();
    say(out, path + "=" + settingText(current, path) + (managed.manages(path) ? "  (set by your organization)" : ""));
  }
  return 0;
}

// All arguments are turned into changes before the store is called, and the store gets them in one
// call: a malformed third argument returns 2 with the first two not applied.
int set(const Companion& companion, const std::vector<std::string>& arguments) {
  std::vector<SettingChange> changes;
  for (const std::string& argument : arguments) {
    auto change = settingChange(argument);
    if (!change) {
      say(companion.err, "quillon set: \"" + argument + "\" is not KEY=VALUE");
      companion.err << "Run with --help for more information.\n";
      return 2;
    }
    changes.push_back(std::move(*change));
  }
  const auto changed = companion.store.changeSettings(changes, startupCapacity(companion));
  if (!changed) {
    sayFailure(companion.err, changed.error());
    return 1;
  }
  for (const SettingChange& change : changes) {
    // The value is read back from the changed settings, so the output shows what the store made of
    // it rather than the text typed.
    say(companion.out, change.key + "=" + settingText(*changed, change.key));
  }
  return 0;
}

int profile(const Companion& companion, const ProfileRequest& request) {
  // A profile of the defaults, made because settings.json could not be
  // read, would push them to every Mac.
  if (const auto problem = settingsProblem(companion.store)) {
    say(companion.err, "Couldn't make a profile of the settings: settings.json can't be read: " + *problem);
    return 1;
  }
  // Empty options stand for the defaults. Both UUIDs are drawn anew in each run, so two profiles
  // of the same settings differ in them even when the identifier is the same.
  const ProfileNames names{
      .identifier = request.identifier.empty() ? std::string(kDefaultProfileIdentifier) : request.identifier,
      .displayName = request.displayName.empty() ? std::string(kDefaultProfileName) : request.displayName,
      .profileUuid = Uuid::random(),
      .payloadUuid = Uuid::random()};
  const auto xml = settingsProfileXml(companion.store.loadSettings(), request.keys, names, agentIdentifier);
  if (!xml) {
    sayFailure(companion.err, xml.error());
    return 1;
  }
  if (request.output.empty()) {
    companion.out << *xml;
    // The flush brings out a write error, such as a full disk behind a redirection, that buffering
    // could hide until after the exit status was chosen.
    return companion.out.flush() ? 0 : 1;
  }
  // Whole or not at all: a deployment tool may pick the file up at any time.
  if (auto written = writeFileAtomically(request.output, *xml); !written) {
    sayFailure(companion.err, written.error());
    return 1;
  }
  say(companion.out, "Wrote " + request.output);
  return 0;
}

int snapshots(const Companion& companion, bool json) {
  const SnapshotPolicy policy = companion.store.loadSettings().snapshots;
  const auto listed = companion.outside.snapshots(companion.outside.calendar());
  if (!listed) {
    say(companion.err, "Couldn't list the local snapshots: " + listed.error().description);
    return 1;
  }
  // The policy is split in two, each with one limit turned off, so that a snapshot's reasons can
  // be told apart. Say maxCount is 2, maxAgeHours is 24, and three snapshots are 1, 2 and 30 hours
  // old: the oldest is in both lists and prints "delete: beyond the newest 2, older than 24
  // hours".
  SnapshotPolicy byCount = policy;
  byCount.limitsAge = false;
  SnapshotPolicy byAge = policy;
  byAge.limitsCount = false;
  const auto countCondemns = snapshotsToDelete(*listed, byCount, companion.now);
  const auto ageCondemns = snapshotsToDelete(*listed, byAge, companion.now);
  // Count comes before age and there is no third reason, so the verdict below can print front and
  // back and miss none. An empty list means that the snapshot stays; in JSON it is an empty delete
  // array.
  const auto reasons = [&](const LocalSnapshot& snapshot) {
    std::vector<std::string> why;
    if (std::find(countCondemns.begin(), countCondemns.end(), snapshot) != countCondemns.end()) why.push_back("count");
    if (std::find(ageCondemns.begin(), ageCondemns.end(), snapshot) != ageCondemns.end()) why.push_back("age");
    return why;
  };
  const std::optional<DiskSpace> disk = companion.outside.startupDisk();
  // An unknown disk counts as fitting, so nothing is claimed about a goal that could not be
  // compared.
  const bool fits = !disk || freeSpaceGoalFits(policy, disk->total);
  // 0 stands for no request: the disk is unknown, the goal is more than it holds, or bytesToThin
  // has nothing to ask for. The thinBytes member and the text about freeing space appear only
  // above 0.
  const std::int64_t thin = disk && fits ? bytesToThin(disk->free, policy).value_or(0) : 0;

  if (json) {
    Json document{{"isEnabled", policy.isEnabled}, {"snapshots", Json::array()}};
    for (const LocalSnapshot& snapshot : *listed) {
      Json item{{"stamp", snapshot.stamp()}, {"delete", reasons(snapshot)}};
      putDate(item, "date", snapshot.date());
      document["snapshots"].push_back(std::move(item));
    }
    if (thin > 0) document["thinBytes"] = thin;
    printJson(companion.out, document);
    return 0;
  }
  const Renderings& renderings = companion.outside.renderings();
  std::ostream& out = companion.out;
  say(out, "Snapshot policy: " + policyLine(policy));
  if (listed->empty()) say(out, "No local snapshots");
  for (const LocalSnapshot& snapshot : *listed) {
    std::vector<std::string> why;
    for (const std::string& reason : reasons(snapshot)) {
      why.push_back(reason == "count" ? "beyond the newest " + std::to_string(policy.maxCount)
                                      : "older than " + std::to_string(policy.maxAgeHours) + " hours");
    }
    std::string verdict = "keep";
    if (!why.empty()) verdict = "delete: " + why.front() + (why.size() > 1 ? ", " + why.back() : "");
    say(out, snapshot.stamp() + "  " + renderings.shortDateTime(snapshot.date()) + "  " +
                 renderings.duration(companion.now - snapshot.date()) + " old  " + verdict);
  }
  if (policy.keepsFreeSpace) {
    if (!disk) {
      out << "Free space on the startup disk: unknown\n";
    } else {
      out << "Free space on the startup disk: " << renderings.fileSize(disk->free);
      if (thin > 0) out << "; would ask macOS to free " << renderings.fileSize(thin);
      if (!fits) out << "; " << policy.minFreeGB << " GB is more than the disk holds, so no space would be asked for";
      out << "\n";
    }
  }
  out << "Nothing was changed.\n";
  return 0;
}

int run(const Companion& companion, bool dryRun) {
  // companion::now is the clock function, not the instant in the parameter companion, because
  // lookup before :: passes over variables. Handing over the function lets the tick ask the time
  // after it has waited; companion.now was read before.
  const auto report = Agent::tickInTurn(companion.store, dryRun, tickPatience(), companion::now, companion.outside);
  if (!report) {
    companion.err << Agent::anotherTickLine << "; nothing was done, try again when it has finished\n";
    return 1;
  }
  // A report that opens with noTurnOpening tells of a failure, so it goes to err with status 1
  // too; it is recognized by its text alone, which ties this test to the wording in Agent.
  if (report->starts_with(Agent::noTurnOpening)) {
    companion.err << visibleLines(*report) << "\n";
    return 1;
  }
  companion.out << visibleLines(*report) << "\n";
  return 0;
}

int registration(const Companion& companion, bool enabled) {
  ServiceManager& service = companion.service;
  // The stand-in's notFound would make sync(false) succeed without a word;
  // its own refusal says plainly that there is nothing to register with.
  const auto done = !service.isAvailable() ? (enabled ? service.registerService() : service.unregisterService())
                                           : LaunchAgent::sync(service, enabled);
  if (!done) {
    say(companion.err, done.error().description);
    return 1;
  }
  // The service is described after the change, so the line shows the state reached, which need not
  // be the one asked for.
  say(companion.out, "Agent: " + registrationText(service));
  return 0;
}

}  // namespace quillon::companion
