#include "agent/history.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

const Instant kNow = Instant::fromUnixSeconds(1797422400);  // 2026-12-16T12:00:00Z

Instant hoursAgo(double hours) { return kNow - hours * 3600; }

TEST(BackupHistory, PairsEachStartWithTheFirstCompletionBeforeTheNextStart) {
  using Kind = ActivityEntry::Kind;
  using Outcome = HistoryItem::Outcome;
  const std::vector<ActivityEntry> entries = {
      {hoursAgo(20), Kind::backup, "Started a scheduled backup"},
      {hoursAgo(16), Kind::backup, "Started a scheduled backup"},
      {hoursAgo(12), Kind::error, "Couldn't start a backup: disk busy"},
      {hoursAgo(8), Kind::backup, "Started a scheduled backup"},
      {hoursAgo(7), Kind::cleanup, "Deleted 1 local snapshot"},
      {hoursAgo(1), Kind::backup, "Started a scheduled backup"},
      {hoursAgo(0.5), Kind::backup, "Paused backups until resumed"},
  };
  // Hours ago: 19.5 completes the start at 20, which claims only the first;
  // 17 is then someone else's; 15.9 completes 16; 7.5 completes 8; 4 falls
  // after 8's first completion and before the start at 1, so no start
  // claims it; the start at 1 has none yet.
  const std::vector<Instant> completions = {hoursAgo(4), hoursAgo(19.5), hoursAgo(15.9), hoursAgo(7.5), hoursAgo(17)};
  const std::vector<HistoryItem> expected = {
      {hoursAgo(1), std::nullopt, Outcome::unknown, ""},
      {std::nullopt, hoursAgo(4), Outcome::completed, ""},
      {hoursAgo(8), hoursAgo(7.5), Outcome::completed, ""},
      {hoursAgo(12), std::nullopt, Outcome::failed, "disk busy"},
      {hoursAgo(16), hoursAgo(15.9), Outcome::completed, ""},
      {std::nullopt, hoursAgo(17), Outcome::completed, ""},
      {hoursAgo(20), hoursAgo(19.5), Outcome::completed, ""},
  };
  EXPECT_EQ(backupHistory(entries, completions, 100), expected);
  EXPECT_EQ(backupHistory(entries, completions, 2), (std::vector<HistoryItem>(expected.begin(), expected.begin() + 2)));
  EXPECT_EQ(expected[2].seconds(), 1800);
  EXPECT_EQ(expected[0].seconds(), std::nullopt);
}

TEST(BackupHistory, AFailedStartClaimsNoCompletionButEndsTheRangeOfTheStartBefore) {
  using Kind = ActivityEntry::Kind;
  const std::vector<ActivityEntry> entries = {{hoursAgo(10), Kind::backup, "Started a scheduled backup"},
                                              {hoursAgo(9), Kind::error, "Couldn't start a backup: x"}};
  const auto history = backupHistory(entries, {hoursAgo(8)}, 10);
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0].completed, hoursAgo(8));
  EXPECT_FALSE(history[0].started);
  EXPECT_EQ(history[1].outcome, HistoryItem::Outcome::failed);
  EXPECT_EQ(history[2].outcome, HistoryItem::Outcome::unknown);
}

}  // namespace
}  // namespace quillon
