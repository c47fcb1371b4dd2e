/*
 * Runs Agent::cleanUp against a FakeOutside and a Store in a temporary folder, and judges it by
 * the commands the fake recorded, the CleanupResult returned and the activity log left behind. A
 * test sets the fake's fields and a SnapshotPolicy, calls run(), then reads those back. Time
 * stands at noon on 2026-12-16, and the sample snapshots come from that morning. Runs within one
 * test share the fake, its counters and the store, so later expectations include what earlier runs
 * did.
 */
#include "agent/cleanup.h"

#include <gtest/gtest.h>

#include "agent/fake_outside.h"
#include "support/temporary_folder.h"

namespace quillon {
namespace {

using testing::FakeOutside;

// Used where a test renders a summary itself; the messages that cleanUp logs are rendered through
// the fake's own region instead.
const Renderings kEnglish(Region{"en_US", "UTC"});

// value() throws on a stamp that can't be read, so a mistyped one fails its test. The samples and
// `now` are read with the same calendar, which keeps their order certain.
LocalSnapshot snapshot(const char* stamp) { return LocalSnapshot::fromStamp(stamp, Calendar::current()).value(); }

// Newest first, and tests rely on it: with a limit of three, indices 3 and 4 (07:00 and 06:00) are
// the ones to go.
std::vector<LocalSnapshot> fiveSnapshots() {
  return {snapshot("2026-12-16-100000"), snapshot("2026-12-16-090000"), snapshot("2026-12-16-080000"),
          snapshot("2026-12-16-070000"), snapshot("2026-12-16-060000")};
}

// With the age and free-space rules off, the number of snapshots alone decides: five means two
// deletions, three or fewer means none.
SnapshotPolicy countOfThree() {
  SnapshotPolicy policy;
  policy.isEnabled = true;
  policy.limitsCount = true;
  policy.maxCount = 3;
  policy.limitsAge = false;
  policy.keepsFreeSpace = false;
  return policy;
}

// maxCount stays 3 from countOfThree(), so a test that sets limitsCount back to true has both
// rules at work. The goal counts decimal gigabytes: 50 is 50'000'000'000 bytes.
SnapshotPolicy freeSpaceOnly() {
  SnapshotPolicy policy = countOfThree();
  policy.limitsCount = false;
  policy.keepsFreeSpace = true;
  policy.minFreeGB = 50;
  return policy;
}

// The capacity is fixed at the 500 GB that the refusal message names; a test varies the free bytes
// alone.
DiskSpace diskWithFree(std::int64_t free) { return DiskSpace("Macintosh HD", 500'000'000'000, free, 0); }

// Holds just the parts of an entry that a test can predict, so a whole log compares with a literal
// list.
struct Logged {
  ActivityEntry::Kind kind;
  std::string message;
  bool operator==(const Logged&) const = default;
};

class CleanupRun : public ::testing::Test {
 protected:
  // Must stay declared before `store`, whose path is built from it while the members are
  // initialized in order.
  testing::TemporaryFolder folder;
  Store store{folder.path() / "Quillon"};
  FakeOutside outside;
  Instant now = snapshot("2026-12-16-120000").date();

  // The fake doesn't drop deleted snapshots from its list, so a test that runs twice must shorten
  // snapshotList itself if the second run should find them gone.
  CleanupResult run(const SnapshotPolicy& policy, bool dryRun = false) {
    return Agent::cleanUp(policy, now, store, dryRun, outside, outside.calendar());
  }
  // Oldest first, as they were written.
  std::vector<Logged> logged() const {
    std::vector<Logged> entries;
    // The store returns the newest entry first; inserting each at the front turns the order round.
    for (const ActivityEntry& entry : store.activity(100)) entries.insert(entries.begin(), {entry.kind, entry.message});
    return entries;
  }
};

TEST_F(CleanupRun, NothingToDoLeavesNoTrace) {
  const CleanupResult result = run(countOfThree());
  EXPECT_EQ(result, CleanupResult());
  // No summary at all, rather than an empty one, is what says there is nothing to log.
  EXPECT_EQ(result.summary(kEnglish), std::nullopt);
  EXPECT_TRUE(outside.commands.empty());
  EXPECT_TRUE(logged().empty());
}

TEST_F(CleanupRun, DeletesTheCondemnedNewestFirstAndLogsTheSummary) {
  outside.snapshotList = fiveSnapshots();
  const CleanupResult result = run(countOfThree());
  EXPECT_EQ(outside.commands, (std::vector<std::string>{"delete 2026-12-16-070000", "delete 2026-12-16-060000"}));
  EXPECT_EQ(result.deleted, (std::vector<LocalSnapshot>{fiveSnapshots()[3], fiveSnapshots()[4]}));
  EXPECT_EQ(result.summary(kEnglish), "Deleted 2 local snapshots");
  EXPECT_EQ(logged(), (std::vector<Logged>{{ActivityEntry::Kind::cleanup, "Deleted 2 local snapshots"}}));
}

// Fills in results by hand, without a run. The region changes the decimal mark (1.5 or 1,5) but
// not the words.
TEST_F(CleanupRun, SummariesCountAndJoinTheirSentences) {
  CleanupResult result;
  result.deleted = {fiveSnapshots()[0]};
  EXPECT_EQ(result.summary(kEnglish), "Deleted 1 local snapshot");
  result.thinnedBytes = 1'500'000'000;
  EXPECT_EQ(result.summary(kEnglish), "Deleted 1 local snapshot. Asked macOS to free 1.5 GB from snapshots");
  EXPECT_EQ(result.summary(Renderings(Region{"de_DE", "UTC"})), "Deleted 1 local snapshot. Asked macOS to free 1,5 GB from snapshots");
  result.deleted.clear();
  // Errors stay out of the summary, since they are logged as entries of their own.
  result.errors = {"ignored"};
  EXPECT_EQ(result.summary(kEnglish), "Asked macOS to free 1.5 GB from snapshots");
}

TEST_F(CleanupRun, AsksForTheMissingFreeSpaceAfterDeleting) {
  outside.snapshotList = fiveSnapshots();
  // 50 GB wanted less 49 GB free leaves 1'000'000'000 bytes to ask for.
  outside.disk = diskWithFree(49'000'000'000);
  SnapshotPolicy policy = freeSpaceOnly();
  policy.limitsCount = true;
  const CleanupResult result = run(policy);
  EXPECT_EQ(outside.commands, (std::vector<std::string>{"delete 2026-12-16-070000", "delete 2026-12-16-060000",
                                                        "thin 1000000000"}));
  EXPECT_EQ(result.thinnedBytes, 1'000'000'000);
  EXPECT_EQ(logged(), (std::vector<Logged>{{ActivityEntry::Kind::cleanup,
                                            "Deleted 2 local snapshots. Asked macOS to free 1 GB from snapshots"}}));
}

// The region (the user's preferences, on the Mac) matters only to a size.
TEST_F(CleanupRun, AsksForTheRegionOnlyToRenderASize) {
  outside.snapshotList = fiveSnapshots();
  // This run logs a summary too, but one without a size, so the region is still unread afterwards.
  ASSERT_EQ(run(countOfThree()).deleted.size(), 2u);
  EXPECT_EQ(outside.regionReads, 0);
  outside.disk = diskWithFree(49'000'000'000);
  ASSERT_TRUE(run(freeSpaceOnly()).thinnedBytes);
  EXPECT_EQ(outside.regionReads, 1);
}

TEST_F(CleanupRun, StopsAtTheFirstFailedDeletion) {
  outside.snapshotList = fiveSnapshots();
  // With one byte free the goal is far from met, so the missing "thin" command shows that the
  // failed deletion stopped the run, not that there was nothing to ask for.
  outside.disk = diskWithFree(1);
  SnapshotPolicy policy = freeSpaceOnly();
  policy.limitsCount = true;
  policy.maxCount = 2;  // condemns 08:00, 07:00 and 06:00
  outside.failingDeletes = {"2026-12-16-070000"};
  const CleanupResult result = run(policy);
  EXPECT_EQ(outside.commands, (std::vector<std::string>{"delete 2026-12-16-080000", "delete 2026-12-16-070000"}));
  // 08:00 went before the failure and is still reported and logged; 06:00 is never tried.
  EXPECT_EQ(result.deleted, (std::vector<LocalSnapshot>{fiveSnapshots()[2]}));
  EXPECT_EQ(result.thinnedBytes, std::nullopt);
  EXPECT_EQ(result.errors, (std::vector<std::string>{"Failed to delete 2026-12-16-070000"}));
  EXPECT_EQ(logged(), (std::vector<Logged>{
                          {ActivityEntry::Kind::cleanup, "Deleted 1 local snapshot"},
                          {ActivityEntry::Kind::error, "Snapshot cleanup failed: Failed to delete 2026-12-16-070000"},
                      }));
}

TEST_F(CleanupRun, AFailedThinningRequestIsAnErrorWithoutAnAmount) {
  // Nothing free makes the shortfall the whole goal of 50 GB. The request is made and recorded,
  // but its failure leaves no amount, hence no summary entry beside the error.
  outside.disk = diskWithFree(0);
  outside.thinFailure = "tmutil exited with 1";
  const CleanupResult result = run(freeSpaceOnly());
  EXPECT_EQ(outside.commands, (std::vector<std::string>{"thin 50000000000"}));
  EXPECT_EQ(result.thinnedBytes, std::nullopt);
  EXPECT_EQ(logged(), (std::vector<Logged>{{ActivityEntry::Kind::error, "Snapshot cleanup failed: tmutil exited with 1"}}));
}

// A goal above the disk's capacity is never asked for: the system would
// thin away every snapshot. The count limit still applies, and the refusal
// is logged once while it lasts. A goal of the whole disk is asked for.
TEST_F(CleanupRun, AGoalAboveTheDisksCapacityIsLoggedNotAskedFor) {
  outside.snapshotList = fiveSnapshots();
  outside.disk = diskWithFree(80'000'000'000);
  SnapshotPolicy policy = freeSpaceOnly();
  policy.limitsCount = true;
  policy.minFreeGB = 100'000;
  const std::string refusal =
      "keeping 100000 GB free is more than the startup disk holds (500 GB), so no space was asked for";
  const CleanupResult result = run(policy);
  EXPECT_EQ(outside.commands, (std::vector<std::string>{"delete 2026-12-16-070000", "delete 2026-12-16-060000"}));
  EXPECT_EQ(result.thinnedBytes, std::nullopt);
  EXPECT_EQ(result.errors, std::vector<std::string>{refusal});
  const auto five = fiveSnapshots();
  // Only the three newest remain, so the count rule has nothing more to delete and the command
  // count must stay at two.
  outside.snapshotList = std::vector<LocalSnapshot>(five.begin(), five.begin() + 3);
  // In bytes this goal is far beyond what 64 bits hold, yet it must be refused like the smaller
  // one, with its number printed in full.
  policy.minFreeGB = INT64_MAX;
  EXPECT_EQ(run(policy).errors.size(), 1u);
  // The repeated refusal is still returned to the caller; it is only the log that leaves it out.
  EXPECT_EQ(run(policy).errors.size(), 1u);
  EXPECT_EQ(logged(), (std::vector<Logged>{
                          {ActivityEntry::Kind::cleanup, "Deleted 2 local snapshots"},
                          {ActivityEntry::Kind::error, "Snapshot cleanup failed: " + refusal},
                          {ActivityEntry::Kind::error,
                           "Snapshot cleanup failed: keeping 9223372036854775807 GB free is more than the startup "
                           "disk holds (500 GB), so no space was asked for"},
                      }));
  EXPECT_EQ(outside.commands.size(), 2u);

  // Exactly the capacity is the highest goal accepted: 500 GB less 80 GB free asks for 420 GB.
  policy.minFreeGB = 500;
  EXPECT_EQ(run(policy).thinnedBytes, 420'000'000'000);
}

// The fake has no disk figures unless a test sets them. Unknown free space must not count as zero,
// which would ask for 50 GB; it isn't an error either.
TEST_F(CleanupRun, WithoutDiskFiguresNothingIsThinned) {
  const CleanupResult result = run(freeSpaceOnly());
  EXPECT_EQ(outside.diskReads, 1);
  EXPECT_EQ(result, CleanupResult());
  EXPECT_TRUE(outside.commands.empty());
}

// The startup disk's figures matter only to the free-space rule.
TEST_F(CleanupRun, ReadsTheStartupDiskOnlyForTheFreeSpaceRule) {
  // Zero free bytes would call for thinning if the first run looked, so its silence proves that
  // the rule being off is what counts.
  outside.disk = diskWithFree(0);
  outside.snapshotList = fiveSnapshots();
  EXPECT_EQ(run(countOfThree()).thinnedBytes, std::nullopt);
  EXPECT_EQ(outside.diskReads, 0);
  EXPECT_EQ(run(freeSpaceOnly()).thinnedBytes, 50'000'000'000);
  EXPECT_EQ(outside.diskReads, 1);
}

TEST_F(CleanupRun, TheSameFailureIsLoggedOnceUntilSomethingElseIsLogged) {
  outside.snapshotList = std::unexpected(Error{"Unable to list snapshots"});
  run(countOfThree());
  const CleanupResult second = run(countOfThree());
  EXPECT_EQ(second.errors, (std::vector<std::string>{"Unable to list snapshots"}));
  EXPECT_EQ(logged(), (std::vector<Logged>{{ActivityEntry::Kind::error, "Snapshot cleanup failed: Unable to list snapshots"}}));
  // An entry in between makes the failure news again, so the log ends as error, backup, error.
  store.log(ActivityEntry::Kind::backup, "Started a scheduled backup");
  run(countOfThree());
  EXPECT_EQ(logged().size(), 3u);
  EXPECT_EQ(logged().back().message, "Snapshot cleanup failed: Unable to list snapshots");
}

TEST_F(CleanupRun, ADryRunProbesButNeitherActsNorLogs) {
  outside.snapshotList = fiveSnapshots();
  outside.disk = diskWithFree(49'000'000'000);
  SnapshotPolicy policy = freeSpaceOnly();
  policy.limitsCount = true;
  const CleanupResult result = run(policy, /*dryRun=*/true);
  EXPECT_TRUE(outside.commands.empty());
  EXPECT_EQ(outside.diskReads, 1);
  // In a dry run these fields tell what would have been deleted and asked for.
  EXPECT_EQ(result.deleted.size(), 2u);
  EXPECT_EQ(result.thinnedBytes, 1'000'000'000);
  EXPECT_TRUE(logged().empty());
  // Not even the store's folder may appear, which catches a write that logged() wouldn't show.
  EXPECT_FALSE(std::filesystem::exists(store.directory()));

  outside.snapshotList = std::unexpected(Error{"Unable to list snapshots"});
  EXPECT_EQ(run(policy, true).errors, (std::vector<std::string>{"Unable to list snapshots"}));
  EXPECT_TRUE(logged().empty());
}

}  // namespace
}  // namespace quillon
