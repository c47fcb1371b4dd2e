/*
 * Checks how a snapshot of health facts becomes a list of attention items with codes and texts,
 * and how the two inputs behind some of them, the backup age limit and the run of failed starts,
 * are worked out. The main test is a table: each row takes a fresh set of healthy facts, changes
 * it, and compares the codes in order and the first item's text. Two smaller tests call the age
 * limit and the failed start count directly. Times are offsets from one fixed instant and shown in
 * one time zone, so the expected texts don't depend on when or where the tests run.
 */
#include "agent/attention.h"

#include <gtest/gtest.h>

#include "agent/healthy_facts.h"

namespace quillon {
namespace {

using testing::healthy;
using testing::kNewYork;
// The dates in the expected texts follow from this instant, 7:00 AM on 12/16/2026 in New York: 16
// hours earlier reads 12/15/2026, 3:00 PM. Changing it breaks those texts.
const Instant kNow = testing::kHealthNow;

// Keeps order and duplicates, so comparing the result also checks how many items there are and
// which comes first.
std::vector<std::string> codes(const std::vector<AttentionItem>& items) {
  std::vector<std::string> result;
  for (const AttentionItem& item : items) result.push_back(item.code);
  return result;
}

TEST(Attention, NamesEachProblemByItsCode) {
  const struct {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything.
    void (*change)(HealthFacts&);
    std::vector<std::string> codes;
    std::string text;  // of the first item
  } cases[] = {
      {"nothing wrong", [](HealthFacts&) {}, {}, ""},
      {"settings that don't read",
       [](HealthFacts& f) {
         f.settings = SettingsReading{std::nullopt, {{"line 1, column 2", "syntax error", ""}}};
       },
       {"settingsUnreadable"},
       "/home/q/Quillon/settings.json can't be read, so the agent uses the defaults (everything off): line 1, column "
       "2: syntax error"},
      {"a suspicious value and an ignored member",
       [](HealthFacts& f) {
         // Two problems give a single item: its text quotes the first and counts the rest as "1
         // more".
         f.settings->problems = {{"snapshots.maxCount", "a count limit below 1 deletes every local snapshot", "1"},
                                 {"x", "unknown member: the agent ignores it", ""}};
       },
       {"settingsProblem"},
       "/home/q/Quillon/settings.json: snapshots.maxCount: a count limit below 1 deletes every local snapshot (and 1 "
       "more: quillon check lists them)"},
      {"a failing tool",
       [](HealthFacts& f) {
         // Both failures are reported, status first, so only the message with status 1 is compared
         // as text.
         f.status = std::unexpected(Error{"tmutil exited with status 1"});
         f.destinations = std::unexpected(Error{"tmutil exited with status 2"});
       },
       {"statusUnreadable", "destinationsUnreadable"},
       "Time Machine's status can't be read: tmutil exited with status 1"},
      {"a backup older than three intervals",
       [](HealthFacts& f) { f.preferences->lastBackup = kNow - 12 * 3600 - 1; },
       {"backupOverdue"},
       "The last backup, 12/15/2026, 6:59\u202FPM, is more than 12 hours old"},
      {"no backup at all",
       [](HealthFacts& f) { f.preferences->lastBackup.reset(); },
       {"backupOverdue"},
       "Time Machine has no completed backup on record"},
      {"unreadable preferences",
       [](HealthFacts& f) { f.preferences = std::unexpected(Error{"Couldn't read /p: Permission denied"}); },
       {"lastBackupUnknown"},
       "Time Machine's last backup can't be read: Couldn't read /p: Permission denied"},
      {"one failed start",
       [](HealthFacts& f) {
         // With a count of 1 the text leaves out the start time; the next case, with 4, shows it.
         f.failedStarts = {1, kNow - 60, "busy"};
       },
       {"startsFailing"},
       "The last backup start failed: busy"},
      {"four failed starts",
       [](HealthFacts& f) {
         f.failedStarts = {4, kNow - 16 * 3600, "busy"};
       },
       {"startsFailing"},
       "The last 4 backup starts failed, since 12/15/2026, 3:00\u202FPM: busy"},
      {"a store problem",
       [](HealthFacts& f) { f.storeProblems = {Error{"Couldn't write in /q: Read-only file system"}}; },
       {"storeProblem"},
       "Couldn't write in /q: Read-only file system"},
      {"a pause that starts after now",
       [](HealthFacts& f) {
         // The pause lasts two hours (7200 seconds), but the text names only its start, 365 days
         // ahead.
         f.pauseAhead = BackupPause{kNow + 365 * 86400.0, kNow + 365 * 86400.0 + 7200};
       },
       {"pauseAhead"},
       "A pause starts 12/16/2027, 7:00\u202FAM, later than now: it was made while the clock was ahead, and holds "
       "nothing until then (quillon resume removes it)"},
      {"an agent not registered",
       [](HealthFacts& f) { f.registration = ServiceStatus::notRegistered; },
       {"agentNotRegistered"},
       "The agent is not registered, so nothing runs on schedule (quillon register starts it)"},
      {"an agent waiting for approval",
       [](HealthFacts& f) { f.registration = ServiceStatus::requiresApproval; },
       {"agentNeedsApproval"},
       "The agent waits for your approval: allow Quillon in System Settings > General > Login Items"},
      {"an agent the service manager can't find",
       [](HealthFacts& f) { f.registration = ServiceStatus::notFound; },
       {"agentNotRegistered"},
       "The service manager can't find the agent's app.quillon.agent.plist, so nothing runs on schedule"},
      {"no service manager", [](HealthFacts& f) { f.registration.reset(); }, {}, ""},
      {"everything off: neither the age nor the registration matters",
       [](HealthFacts& f) {
         // The settings in effect decide here: with the defaults, the two changes below raise
         // nothing, though each yields an item in its own case above.
         f.inEffect = QuillonSettings();
         f.preferences->lastBackup.reset();
         f.registration = ServiceStatus::notRegistered;
       },
       {},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so one change can't leak into the next.
    HealthFacts facts = healthy();
    c.change(facts);
    const auto items = attention(facts, kNewYork);
    EXPECT_EQ(codes(items), c.codes);
    // A failed EXPECT_EQ doesn't end the test, and front() on an empty vector is undefined, so
    // this guard is needed even when codes were expected.
    if (!items.empty()) {
      EXPECT_EQ(items.front().text, c.text);
    }
  }
}

TEST(Attention, TheAgeLimitIsThreeIntervalsOrEightDays) {
  BackupSchedule schedule;
  EXPECT_EQ(backupAgeLimit(schedule), std::nullopt);
  schedule.isEnabled = true;
  schedule.intervalHours = 4;
  EXPECT_EQ(backupAgeLimit(schedule), 12 * 3600.0);
  // An interval of 0 counts as one hour, which gives a limit of 3 hours instead of none.
  schedule.intervalHours = 0;
  EXPECT_EQ(backupAgeLimit(schedule), 3 * 3600.0);
  // In calendar mode the interval, still 0 here, plays no part.
  schedule.mode = BackupSchedule::Mode::calendar;
  EXPECT_EQ(backupAgeLimit(schedule), 8 * 86400.0);

  HealthFacts facts = healthy();
  // The limit itself is still allowed: 12 hours raises nothing, while the table's case one second
  // older is overdue.
  facts.preferences->lastBackup = kNow - 12 * 3600;
  EXPECT_TRUE(attention(facts, kNewYork).empty()) << "exactly at the limit";
}

TEST(FailedStarts, CountsTheFailuresAfterTheLastSuccessfulStart) {
  const auto entry = [](double hoursAgo, ActivityEntry::Kind kind, const std::string& message) {
    return ActivityEntry(kNow - hoursAgo * 3600, kind, message);
  };
  using Kind = ActivityEntry::Kind;
  // The order matters: counting runs from the newest entry back to the backup 9 hours ago, which
  // hides the failure at 13. The cleanup and the snapshot error are passed over without ending the
  // run.
  const std::vector<ActivityEntry> newestFirst = {
      entry(1, Kind::error, "Couldn't start a backup: disk busy"),
      entry(2, Kind::cleanup, "Deleted 1 local snapshot"),
      entry(3, Kind::error, "Couldn't delete snapshot x: busy"),
      entry(5, Kind::error, "Couldn't start a backup: no disk"),
      entry(9, Kind::backup, "Started a scheduled backup"),
      entry(13, Kind::error, "Couldn't start a backup: older"),
  };
  // Failures at 1 and 5 hours make 2; the time is the older one's, the message the newer one's
  // without its prefix.
  EXPECT_EQ(failedStarts(newestFirst), (FailedStarts{2, kNow - 5 * 3600, "disk busy"}));
  // Skipping four entries puts the successful start first, so the older failure behind it doesn't
  // count.
  EXPECT_EQ(failedStarts({newestFirst.begin() + 4, newestFirst.end()}), FailedStarts{});
  EXPECT_EQ(failedStarts({}), FailedStarts{});
}

}  // namespace
}  // namespace quillon
