/*
 * Turns the same HealthFacts that attention() reads into a fixed row of six checks, each with an
 * outcome and advice. Each function tests its cases in order and returns at the first that fits,
 * so moving a test changes the verdict. The checks don't stop one another: a failing tool makes
 * the destination check skipped, and the rest are still judged.
 */
#include "agent/doctor.h"

#include "agent/attention.h"
#include "region/renderings.h"

namespace quillon {

namespace {

constexpr auto passed = DoctorCheck::Outcome::passed;
constexpr auto failed = DoctorCheck::Outcome::failed;
constexpr auto skipped = DoctorCheck::Outcome::skipped;

// What to do about a failure of the tool, by what ended it: a tool that
// hangs or crashes is not short of a permission.
std::string toolAdvice(Error::Kind kind) {
  // A kind that leaves the switch, such as other, gets the permission advice below it.
  switch (kind) {
    case Error::Kind::timedOut:
      return "Time Machine may be busy: try again in a while, and restart the Mac if the tool keeps hanging";
    case Error::Kind::signaled:
      return "The tool crashed: try again, and restart the Mac if it keeps crashing";
    case Error::Kind::notLaunched:
      return "Time Machine's tool can't be run on this system";
    case Error::Kind::other:
      break;
  }
  return "Give the terminal (or Quillon) Full Disk Access in System Settings > Privacy & Security";
}

DoctorCheck toolCheck(const HealthFacts& facts) {
  // A null pointer stands for an answer that came, and error() is asked only of one that failed.
  // The status is looked at first, so when both fail only its error is told.
  for (const Error* error :
       {facts.status ? nullptr : &facts.status.error(), facts.destinations ? nullptr : &facts.destinations.error()}) {
    if (error != nullptr) {
      return {"tool", failed, "Time Machine's tool fails: " + error->description + ". " + toolAdvice(error->kind)};
    }
  }
  return {"tool", passed, "Time Machine's tool answers"};
}

DoctorCheck destinationCheck(const HealthFacts& facts) {
  // This must come before the test for an empty list: a failed reading says nothing about how many
  // disks there are.
  if (!facts.destinations) return {"destination", skipped, "Unknown, since the tool fails"};
  if (facts.destinations->empty()) {
    return {"destination", failed,
            "No backup disk is configured. Choose one in System Settings > General > Time Machine"};
  }
  std::string names;
  for (const Destination& destination : *facts.destinations) {
    if (!names.empty()) names += ", ";
    // A disk without a name is shown by its id, so that it leaves no gap between the commas.
    names += destination.name.empty() ? destination.id : destination.name;
  }
  return {"destination", passed, "Backup disk: " + names};
}

// The organization's values that are ignored, each with its reason.
std::string managedProblemsText(const ManagedReading& managed) {
  // Expects at least one problem, which settingsCheck makes sure of. Two problems x and y read
  // "have 2 problems: x; y. Tell whoever manages this Mac".
  std::string text = managed.problems.size() == 1
                         ? "Your organization's settings have a problem"
                         : "Your organization's settings have " + std::to_string(managed.problems.size()) + " problems";
  for (std::size_t i = 0; i < managed.problems.size(); ++i) {
    text += (i == 0 ? ": " : "; ") + managedProblemText(managed, managed.problems[i]);
  }
  return text + ". Tell whoever manages this Mac";
}

// Judges the user's own file alone; settingsCheck adds the organization's part. An absent reading
// is skipped, while a reading without settings in it is a file that could not be used.
DoctorCheck ownSettingsCheck(const HealthFacts& facts) {
  if (!facts.settings) return {"settings", skipped, "No settings yet: everything is off (quillon set changes that)"};
  const std::size_t count = facts.settings->problems.size();
  if (count == 0) return {"settings", passed, "The settings are sound"};
  const std::string problems = count == 1 ? "1 problem" : std::to_string(count) + " problems";
  if (!facts.settings->settings) {
    return {"settings", failed,
            facts.settingsPath.string() + " can't be read (" + problems +
                "), so the agent uses the defaults. Run quillon check to see where, and correct the file"};
  }
  return {"settings", failed,
          facts.settingsPath.string() + " has " + problems +
              ". Run quillon check to see them, and quillon set to "
              "correct them"};
}

DoctorCheck settingsCheck(const HealthFacts& facts) {
  DoctorCheck own = ownSettingsCheck(facts);
  if (facts.managed.problems.empty()) return own;
  const std::string managed = managedProblemsText(facts.managed);
  // The own text is kept only when it failed too: "The settings are sound" in front of a problem
  // would contradict it. The outcome is failed in either case, even when there is no settings
  // file.
  return {"settings", failed, own.failed() ? own.text + ". " + managed : managed};
}

DoctorCheck storeCheck(const HealthFacts& facts) {
  // A problem outweighs a missing folder. The parent path is the store's folder, since healthFacts
  // builds settingsPath inside it; for a store without a folder healthFacts sets storeFolderMade,
  // so an empty path is not printed here.
  if (facts.storeProblems.empty() && !facts.storeFolderMade) {
    return {"store", skipped,
            "The store's folder " + facts.settingsPath.parent_path().string() +
                " doesn't exist yet; the agent makes it when it first saves"};
  }
  if (facts.storeProblems.empty()) return {"store", passed, "The store's folder can be written"};
  // Only the first problem is told, whereas attention() lists them all.
  return {"store", failed,
          facts.storeProblems.front().description +
              ". Make room on its disk, give the files back to your user, or remove what is in the way"};
}

DoctorCheck agentCheck(const HealthFacts& facts) {
  if (!facts.registration)
    return {"agent", skipped, "There is no service manager on this system: run quillon run instead"};
  // An enabled agent passes even when nothing needs it. Only after that does the need decide
  // whether any other status is skipped or a failure.
  if (*facts.registration == ServiceStatus::enabled) return {"agent", passed, "The agent is registered and enabled"};
  if (!facts.inEffect.needsAgent()) return {"agent", skipped, "The agent is not registered, and nothing needs it"};
  if (*facts.registration == ServiceStatus::requiresApproval) {
    return {"agent", failed, "The agent waits for approval. Allow Quillon in System Settings > General > Login Items"};
  }
  // Every remaining status ends here with one advice, including those that attention() words
  // separately.
  return {"agent", failed, "The agent is not registered. Run quillon register"};
}

DoctorCheck ageCheck(const HealthFacts& facts, const Renderings& renderings) {
  const auto limit = backupAgeLimit(facts.inEffect.schedule);
  // Comes first because all that follows reads the preferences. With the schedule off, failing to
  // read them is no problem.
  if (!facts.preferences) {
    if (!limit) return {"lastBackup", skipped, "The schedule is off"};
    return {"lastBackup", failed,
            "Time Machine's last backup can't be read: " + facts.preferences.error().description +
                ". Give the terminal (or Quillon) Full Disk Access"};
  }
  const auto& last = facts.preferences->lastBackup;
  // Shared by all the outcomes below, so the date is told even when the check is skipped.
  const std::string age = last ? "The last backup is from " + renderings.shortDateTime(*last) + ", " +
                                     renderings.duration(facts.now - *last) + " ago"
                               : "There is no backup on record";
  if (!limit) return {"lastBackup", skipped, age + "; the schedule is off"};
  // A backup exactly at the limit passes, the counterpart of the strict comparison in attention().
  // With a 24-hour interval the limit is 72 hours: one 72 hours old passes, one 80 hours old goes
  // on to the next test.
  if (last && facts.now - *last <= *limit) return {"lastBackup", passed, age};
  // A running backup excuses both an old last backup and none at all.
  if (backupRunning(facts)) return {"lastBackup", passed, age + "; a backup is running now"};
  // Without a last backup there is no age to compare, so the text goes straight from "no backup on
  // record" to the advice.
  const std::string tooOld = last ? ", more than " + renderings.duration(*limit) : std::string();
  return {"lastBackup", failed,
          age + tooOld + ". Check that the backup disk is connected, and see quillon history for failed starts"};
}

}  // namespace

std::vector<DoctorCheck> doctorChecks(const HealthFacts& facts, const Renderings& renderings) {
  return {toolCheck(facts),  destinationCheck(facts), settingsCheck(facts),
          storeCheck(facts), agentCheck(facts),       ageCheck(facts, renderings)};
}

}  // namespace quillon
