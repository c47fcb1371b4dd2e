/*
 * Turns the gathered HealthFacts into a list of coded warnings. Each helper judges one area,
 * returns early when it has nothing to say, and otherwise appends to the shared vector, so the
 * order of the calls in attention() is the order of the items. Nothing here reads a file or asks
 * the system: the facts are taken as given. backupAgeLimit and backupRunning are public because
 * the doctor judges the last backup by them too, which keeps the two reports in agreement.
 */
#include "agent/attention.h"

#include <algorithm>

#include "agent/launch_agent.h"
#include "region/renderings.h"

namespace quillon {

namespace {

constexpr double kHour = 3600;
// In seconds, like the differences between instants it is compared with: 8 * 24 * 3600 = 691200.
constexpr double kCalendarAgeLimit = 8 * 24 * kHour;

void settingsItems(const HealthFacts& facts, std::vector<AttentionItem>& items) {
  if (!facts.settings || facts.settings->problems.empty()) return;
  const SettingsProblem& first = facts.settings->problems.front();
  std::string problem = first.where.empty() ? first.what : first.where + ": " + first.what;
  // Cannot wrap below zero, since an empty list has returned above. Three problems give the first
  // one's text and "(and 2 more: ...)".
  const std::size_t more = facts.settings->problems.size() - 1;
  if (more > 0) problem += " (and " + std::to_string(more) + " more: quillon check lists them)";
  const std::string path = facts.settingsPath.string();
  // The reading is there but holds no settings: the file failed as a whole, and healthFacts puts
  // default settings in its place. Otherwise the file is in use despite its problems, which calls
  // for the milder code.
  if (!facts.settings->settings) {
    items.push_back(
        {"settingsUnreadable", path + " can't be read, so the agent uses the defaults (everything off): " + problem});
  } else {
    items.push_back({"settingsProblem", path + ": " + problem});
  }
}

// The two questions to the tool fail independently, so both items can appear together.
void toolItems(const HealthFacts& facts, std::vector<AttentionItem>& items) {
  if (!facts.status) {
    items.push_back({"statusUnreadable", "Time Machine's status can't be read: " + facts.status.error().description});
  }
  if (!facts.destinations) {
    items.push_back({"destinationsUnreadable",
                     "Time Machine's backup disks can't be read, so the agent waits as if none were connected: " +
                         facts.destinations.error().description});
  }
}

// The order of the tests matters. A schedule that is off silences everything here, even unreadable
// preferences; unreadable preferences are told even while a backup runs, and must be ruled out
// before lastBackup is read.
void ageItems(const HealthFacts& facts, const Renderings& renderings, std::vector<AttentionItem>& items) {
  const auto limit = backupAgeLimit(facts.inEffect.schedule);
  if (!limit) return;
  if (!facts.preferences) {
    items.push_back(
        {"lastBackupUnknown", "Time Machine's last backup can't be read: " + facts.preferences.error().description});
    return;
  }
  // A backup running now is the mend of an old one: status says that it
  // runs, and warning of the age beside it would contradict it.
  if (backupRunning(facts)) return;
  // The comparison below is strict: with a 24-hour interval the limit is 259200 seconds, and a
  // backup exactly that old adds nothing. A last backup dated after now has a negative age and
  // adds nothing either.
  const auto& last = facts.preferences->lastBackup;
  if (!last) {
    items.push_back({"backupOverdue", "Time Machine has no completed backup on record"});
  } else if (facts.now - *last > *limit) {
    items.push_back({"backupOverdue", "The last backup, " + renderings.shortDateTime(*last) + ", is more than " +
                                          renderings.duration(*limit) + " old"});
  }
}

void startItems(const HealthFacts& facts, const Renderings& renderings, std::vector<AttentionItem>& items) {
  const FailedStarts& failed = facts.failedStarts;
  if (failed.count == 0) return;
  std::string text = failed.count == 1 ? "The last backup start failed"
                                       : "The last " + std::to_string(failed.count) + " backup starts failed";
  // For a single failure the start of the row is that failure itself, so its date is left out.
  if (failed.count > 1 && failed.since) text += ", since " + renderings.shortDateTime(*failed.since);
  items.push_back({"startsFailing", text + ": " + failed.latestReason});
}

void registrationItems(const HealthFacts& facts, std::vector<AttentionItem>& items) {
  if (!facts.registration || !facts.inEffect.needsAgent()) return;
  // Each named status returns from within the switch, so only a value outside the enumeration's
  // names reaches the item at the end, which prints the raw number for want of a name.
  switch (*facts.registration) {
    case ServiceStatus::enabled:
      return;
    case ServiceStatus::notRegistered:
      items.push_back({"agentNotRegistered",
                       "The agent is not registered, so nothing runs on schedule (quillon "
                       "register starts it)"});
      return;
    case ServiceStatus::notFound:
      items.push_back({"agentNotRegistered", "The service manager can't find the agent's " +
                                                 std::string(LaunchAgent::plistName) +
                                                 ", so nothing runs on schedule"});
      return;
    case ServiceStatus::requiresApproval:
      items.push_back({"agentNeedsApproval",
                       "The agent waits for your approval: allow Quillon in System Settings > "
                       "General > Login Items"});
      return;
  }
  items.push_back({"agentNotEnabled", "The agent is registered but not enabled (status " +
                                          std::to_string(static_cast<long>(*facts.registration)) + ")"});
}

// healthFacts fills pauseAhead only when the pause does not hold yet, so a pause in effect adds no
// item.
void pauseItems(const HealthFacts& facts, const Renderings& renderings, std::vector<AttentionItem>& items) {
  if (!facts.pauseAhead) return;
  items.push_back({"pauseAhead", "A pause starts " + renderings.shortDateTime(facts.pauseAhead->since) +
                                     ", later than now: it was made while the clock was ahead, and holds nothing "
                                     "until then (quillon resume removes it)"});
}

}  // namespace

bool backupRunning(const HealthFacts& facts) { return facts.status && facts.status->running; }

std::optional<double> backupAgeLimit(const BackupSchedule& schedule) {
  if (!schedule.isEnabled) return std::nullopt;
  if (schedule.mode == BackupSchedule::Mode::calendar) return kCalendarAgeLimit;
  // An interval below an hour starts a backup at every tick; count it as one.
  return 3 * kHour * static_cast<double>(std::max<std::int64_t>(schedule.intervalHours, 1));
}

std::vector<AttentionItem> attention(const HealthFacts& facts, const Renderings& renderings) {
  std::vector<AttentionItem> items;
  settingsItems(facts, items);
  toolItems(facts, items);
  ageItems(facts, renderings, items);
  startItems(facts, renderings, items);
  // Several items can carry this same code, so a code does not identify one item within the list.
  for (const Error& problem : facts.storeProblems) items.push_back({"storeProblem", problem.description});
  pauseItems(facts, renderings, items);
  registrationItems(facts, items);
  return items;
}

}  // namespace quillon
