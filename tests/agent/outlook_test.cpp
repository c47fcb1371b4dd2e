/*
 * Checks how the schedule, the stored state, the Time Machine preferences and the backup status
 * combine into one decision and the times behind it. The first test calls Agent::outlook alone;
 * the second also runs Agent::tick as a dry run on matching inputs, so the two can't drift apart.
 * A fixed instant serves as the clock.
 */
#include "agent/outlook.h"

#include <gtest/gtest.h>

#include "agent/agent.h"
#include "agent/fake_outside.h"
#include "support/temporary_folder.h"

namespace quillon {
namespace {

const Instant kNow = Instant::fromUnixSeconds(1797422400);  // 2026-12-16T12:00:00Z

BackupSchedule everyHours(std::int64_t hours) {
  BackupSchedule schedule;
  schedule.isEnabled = true;
  schedule.intervalHours = hours;
  schedule.requiresPower = true;
  return schedule;
}

BackupStatus running() {
  BackupStatus status;
  status.running = true;
  return status;
}

// Noon is now, the last backup was at 09:00 and the last attempt at 10:00. Four hours from the
// attempt gives 14:00; counting from the backup would give 13:00.
TEST(Outlook, CountsFromTheLaterOfTheLastBackupAndTheLastAttempt) {
  testing::FakeOutside outside;
  outside.preferencesResult = TimeMachinePreferences{false, kNow - 3 * 3600};
  AgentState state;
  state.lastAttempt = kNow - 2 * 3600;
  const Agent::Outlook outlook =
      Agent::outlook(everyHours(4), state, BackupStatus{}, kNow, outside.calendar(), outside);
  EXPECT_EQ(outlook.decision, BackupDecision::notDue(kNow + 2 * 3600));
  EXPECT_EQ(outlook.lastBackup, kNow - 3 * 3600);
  EXPECT_EQ(outlook.reference, kNow - 2 * 3600);
  EXPECT_EQ(outlook.upcoming, kNow + 2 * 3600);
  EXPECT_TRUE(outside.commands.empty());
}

// The tick decides through the outlook: what the outlook says, a dry run
// reports.
TEST(Outlook, DecidesAsTheTickDoes) {
  testing::TemporaryFolder folder;
  const Store store(folder.path());
  // The tick takes its schedule from the store, so this must equal the one passed to outlook
  // below.
  EXPECT_TRUE(store.saveSettings(QuillonSettings{everyHours(1), SnapshotPolicy()}));
  const struct {
    const char* name;
    bool power;
    std::optional<BackupStatus> status;
    BackupDecision decision;
    std::string report;
  } cases[] = {
      {"due", true, BackupStatus{}, BackupDecision::start(), "Would start a backup"},
      {"on battery", false, BackupStatus{}, BackupDecision::wait(WaitReason::onBattery()),
       "Waiting for the Mac to be connected to power"},
      {"backup running", true, running(), BackupDecision::wait(WaitReason::backupRunning()),
       "A backup is already running"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeOutside outside;
    outside.power = c.power;
    if (c.status) outside.statusResult = *c.status;
    EXPECT_EQ(Agent::outlook(everyHours(1), AgentState(), c.status, kNow, outside.calendar(), outside).decision, c.decision);
    EXPECT_EQ(Agent::tick(kNow, store, /*dryRun=*/true, outside), c.report);
    // A due backup that has to wait keeps now as its upcoming time.
    EXPECT_EQ(Agent::outlook(everyHours(1), AgentState(), c.status, kNow, outside.calendar(), outside).upcoming, kNow);
  }
}

}  // namespace
}  // namespace quillon
