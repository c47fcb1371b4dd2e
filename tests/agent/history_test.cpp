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

// Only the newest start can be the backup that runs now, and only while no
// completion has claimed it; a history without starts is left alone.
TEST(BackupHistory, ARunningBackupIsTheNewestStartWithoutACompletion) {
  using Outcome = HistoryItem::Outcome;
  const HistoryItem own{std::nullopt, hoursAgo(0.5), Outcome::completed, ""};
  const HistoryItem open{hoursAgo(1), std::nullopt, Outcome::unknown, ""};
  const HistoryItem done{hoursAgo(2), hoursAgo(1.5), Outcome::completed, ""};
  const HistoryItem failed{hoursAgo(3), std::nullopt, Outcome::failed, "busy"};
  const HistoryItem older{hoursAgo(4), std::nullopt, Outcome::unknown, ""};
  HistoryItem running = open;
  running.outcome = Outcome::running;
  const struct {
    const char* name;
    std::vector<HistoryItem> history;
    std::vector<HistoryItem> marked;
  } cases[] = {
      {"the newest start is open", {own, open, done, older}, {own, running, done, older}},
      {"the newest start has completed", {done, older}, {done, older}},
      {"the newest start failed", {failed, older}, {failed, older}},
      {"no start", {own}, {own}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto history = c.history;
    markRunning(history);
    EXPECT_EQ(history, c.marked);
  }
}

// A long log read newest first, as the store hands it: the history of the
// newest few takes only the lines up to the last start it shows, and shows
// what the whole log shows, completions between and around them included.
TEST(BackupHistory, ReadsTheLogOnlyAsFarAsTheLimitNeeds) {
  using Kind = ActivityEntry::Kind;
  std::vector<ActivityEntry> oldestFirst;
  for (int hour = 1000; hour > 0; --hour) {
    oldestFirst.push_back({hoursAgo(hour + 0.25), Kind::cleanup, "Deleted 1 local snapshot"});
    if (hour % 4 == 0) oldestFirst.push_back({hoursAgo(hour), Kind::backup, "Started a scheduled backup"});
    if (hour % 10 == 1) oldestFirst.push_back({hoursAgo(hour), Kind::error, "Couldn't start a backup: busy"});
  }
  std::vector<ActivityEntry> newestFirst(oldestFirst.rbegin(), oldestFirst.rend());
  // Time Machine's completions: most starts', and some of its own.
  std::vector<Instant> completions;
  for (int hour = 1000; hour > 0; hour -= 4) completions.push_back(hoursAgo(hour - 0.5));
  for (double hour : {2.9, 5.5, 998.0}) completions.push_back(hoursAgo(hour));

  for (const std::size_t limit : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{1000}}) {
    SCOPED_TRACE(limit);
    std::size_t handed = 0;
    const NewestFirstLog log = [&](const auto& take) {
      for (const ActivityEntry& entry : newestFirst) {
        ++handed;
        if (!take(entry)) return;
      }
    };
    // A damaged line in the log reads as nothing and is passed over.
    const NewestFirstLog damaged = [&](const auto& take) {
      if (!take(std::nullopt)) return;
      log(take);
    };
    const auto history = backupHistory(log, completions, limit);
    std::size_t starts = 0;
    std::size_t needed = 0;
    while (needed < newestFirst.size() && starts < limit) {
      const ActivityEntry& entry = newestFirst[needed++];
      if (entry.kind == Kind::error || entry.message == "Started a scheduled backup") ++starts;
    }
    EXPECT_EQ(handed, needed);
    if (limit < 10) {
      EXPECT_LT(handed, 30u);
    }
    EXPECT_EQ(history, backupHistory(newestFirst, completions, limit));
    EXPECT_EQ(backupHistory(damaged, completions, limit), history);
  }
  std::size_t handed = 0;
  EXPECT_EQ(backupHistory([&](const auto&) { ++handed; }, completions, 0), std::vector<HistoryItem>());
  EXPECT_EQ(handed, 0u);
}

}  // namespace
}  // namespace quillon
