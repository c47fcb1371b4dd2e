#include "agent/doctor.h"

#include "agent/attention.h"
#include "region/renderings.h"
#include "timemachine/tool_runner.h"

namespace quillon {

namespace {

// What to do about a failure of the tool, by what ended it: a tool that
// hangs or crashes is not short of a permission.
std::string toolAdvice(const std::string& description) {
  if (description.find(toolTimedOutWords) != std::string::npos) {
    return "Time Machine may be busy: try again in a while, and restart the Mac if the tool keeps hanging";
  }
  if (description.find(toolSignaledWords) != std::string::npos) {
    return "The tool crashed: try again, and restart the Mac if it keeps crashing";
  }
  if (description.starts_with("Couldn't launch ")) return "Time Machine's tool can't be run on this system";
  return "Give the terminal (or Quillon) Full Disk Access in System Settings > Privacy & Security";
}

DoctorCheck toolCheck(const HealthFacts& facts) {
  for (const Error* error :
       {facts.status ? nullptr : &facts.status.error(), facts.destinations ? nullptr : &facts.destinations.error()}) {
    if (error != nullptr) {
      return {"tool", false,
              "Time Machine's tool fails: " + error->description + ". " + toolAdvice(error->description)};
    }
  }
  return {"tool", true, "Time Machine's tool answers"};
}

DoctorCheck destinationCheck(const HealthFacts& facts) {
  if (!facts.destinations) return {"destination", false, "Unknown, since the tool fails"};
  if (facts.destinations->empty()) {
    return {"destination", false,
            "No backup disk is configured. Choose one in System Settings > General > Time Machine"};
  }
  std::string names;
  for (const Destination& destination : *facts.destinations) {
    if (!names.empty()) names += ", ";
    names += destination.name.empty() ? destination.id : destination.name;
  }
  return {"destination", true, "Backup disk: " + names};
}

// The organization's values that are ignored, each with its reason.
std::string managedProblemsText(const ManagedReading& managed) {
  std::string text = managed.problems.size() == 1
                         ? "Your organization's settings have a problem"
                         : "Your organization's settings have " + std::to_string(managed.problems.size()) + " problems";
  for (std::size_t i = 0; i < managed.problems.size(); ++i) {
    text += (i == 0 ? ": " : "; ") + managedProblemText(managed, managed.problems[i]);
  }
  return text + ". Tell whoever manages this Mac";
}

DoctorCheck ownSettingsCheck(const HealthFacts& facts) {
  if (!facts.settings) return {"settings", true, "No settings yet: everything is off (quillon set changes that)"};
  const std::size_t count = facts.settings->problems.size();
  if (count == 0) return {"settings", true, "The settings are sound"};
  const std::string problems = count == 1 ? "1 problem" : std::to_string(count) + " problems";
  if (!facts.settings->settings) {
    return {"settings", false,
            facts.settingsPath.string() + " can't be read (" + problems +
                "), so the agent uses the defaults. Run quillon check to see where, and correct the file"};
  }
  return {"settings", false,
          facts.settingsPath.string() + " has " + problems +
              ". Run quillon check to see them, and quillon set to "
              "correct them"};
}

DoctorCheck settingsCheck(const HealthFacts& facts) {
  DoctorCheck own = ownSettingsCheck(facts);
  if (facts.managed.problems.empty()) return own;
  const std::string managed = managedProblemsText(facts.managed);
  return {"settings", false, own.ok ? managed : own.text + ". " + managed};
}

DoctorCheck storeCheck(const HealthFacts& facts) {
  if (facts.storeProblems.empty() && !facts.storeFolderMade) {
    return {"store", true,
            "The store's folder " + facts.settingsPath.parent_path().string() +
                " doesn't exist yet; the agent makes it when it first saves"};
  }
  if (facts.storeProblems.empty()) return {"store", true, "The store's folder can be written"};
  return {"store", false,
          facts.storeProblems.front().description +
              ". Make room on its disk, give the files back to your user, or remove what is in the way"};
}

DoctorCheck agentCheck(const HealthFacts& facts) {
  if (!facts.registration)
    return {"agent", true, "There is no service manager on this system: run quillon run instead"};
  if (*facts.registration == ServiceStatus::enabled) return {"agent", true, "The agent is registered and enabled"};
  if (!facts.inEffect.needsAgent()) return {"agent", true, "The agent is not registered, and nothing needs it"};
  if (*facts.registration == ServiceStatus::requiresApproval) {
    return {"agent", false, "The agent waits for approval. Allow Quillon in System Settings > General > Login Items"};
  }
  return {"agent", false, "The agent is not registered. Run quillon register"};
}

DoctorCheck ageCheck(const HealthFacts& facts, const Renderings& renderings) {
  const auto limit = backupAgeLimit(facts.inEffect.schedule);
  if (!facts.preferences) {
    if (!limit) return {"lastBackup", true, "The schedule is off"};
    return {"lastBackup", false,
            "Time Machine's last backup can't be read: " + facts.preferences.error().description +
                ". Give the terminal (or Quillon) Full Disk Access"};
  }
  const auto& last = facts.preferences->lastBackup;
  const std::string age = last ? "The last backup is from " + renderings.shortDateTime(*last) + ", " +
                                     renderings.duration(facts.now - *last) + " ago"
                               : "There is no backup on record";
  if (!limit) return {"lastBackup", true, age + "; the schedule is off"};
  if (last && facts.now - *last <= *limit) return {"lastBackup", true, age};
  if (backupRunning(facts)) return {"lastBackup", true, age + "; a backup is running now"};
  const std::string tooOld = last ? ", more than " + renderings.duration(*limit) : std::string();
  return {"lastBackup", false,
          age + tooOld + ". Check that the backup disk is connected, and see quillon history for failed starts"};
}

}  // namespace

std::vector<DoctorCheck> doctorChecks(const HealthFacts& facts, const Renderings& renderings) {
  return {toolCheck(facts),  destinationCheck(facts), settingsCheck(facts),
          storeCheck(facts), agentCheck(facts),       ageCheck(facts, renderings)};
}

}  // namespace quillon
