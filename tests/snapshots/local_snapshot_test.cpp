#include "snapshots/local_snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "support/scoped_environment.h"

namespace quillon {
namespace {

using SystemTimeZone = testing_support::ScopedEnvironment;

std::vector<std::string> stamps(const std::vector<LocalSnapshot>& snapshots) {
  std::vector<std::string> result;
  for (const auto& snapshot : snapshots) result.push_back(snapshot.stamp());
  return result;
}

TEST(LocalSnapshot, ReadsTheStampInTheSystemTimeZone) {
  const struct {
    const char* zone;
    double seconds;
  } cases[] = {{"UTC", 1685355302}, {"Europe/Berlin", 1685348102}, {"America/New_York", 1685369702}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    const SystemTimeZone zone("TZ", c.zone);
    const auto snapshot = LocalSnapshot::fromStamp("2023-05-29-101502");
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->stamp(), "2023-05-29-101502");
    EXPECT_EQ(snapshot->date(), Instant::fromUnixSeconds(c.seconds));
  }
}

TEST(LocalSnapshot, FollowsAChangeOfTimeZoneAndThenDiffers) {
  std::optional<LocalSnapshot> inBerlin;
  std::optional<LocalSnapshot> inNewYork;
  {
    const SystemTimeZone zone("TZ", "Europe/Berlin");
    inBerlin = LocalSnapshot::fromStamp("2023-05-29-101502");
  }
  {
    const SystemTimeZone zone("TZ", "America/New_York");
    inNewYork = LocalSnapshot::fromStamp("2023-05-29-101502");
  }
  ASSERT_TRUE(inBerlin && inNewYork);
  EXPECT_EQ(inBerlin->id(), inNewYork->id());
  EXPECT_NE(*inBerlin, *inNewYork);
}

TEST(LocalSnapshot, RejectsAnythingButAWholeValidStamp) {
  const SystemTimeZone zone("TZ", "Europe/Berlin");
  const char* rejected[] = {
      "",
      "2023-05-29-10150",                                // five digits of time
      "2023-05-29-1015022",                              // seven digits of time
      "2023_05_29_101502",                               // underscores
      "2023-13-29-101502",                               // month 13
      "2023-02-29-101502",                               // not a leap year
      "2023-05-32-101502",                               // day 32
      "2023-05-29-241502",                               // hour 24
      "2023-05-29-106002",                               // minute 60
      "2023-05-29-101560",                               // second 60
      "2026-03-29-023000",                               // inside the spring-forward gap
      " 2023-05-29-101502",                              // surrounding text is the caller's to trim
      "com.apple.TimeMachine.2023-05-29-101502.local",  // a full name
      "2023-05-29-10150\xD9\xA2",                        // a digit of another script
      "+023-05-29-101502",
  };
  for (const char* stamp : rejected) {
    SCOPED_TRACE(stamp);
    EXPECT_FALSE(LocalSnapshot::fromStamp(stamp));
  }
  EXPECT_TRUE(LocalSnapshot::fromStamp("2024-02-29-235959"));
  EXPECT_TRUE(LocalSnapshot::fromStamp("2026-03-29-030000"));
}

TEST(LocalSnapshot, NamesAndIdentifiesItselfByItsStamp) {
  const auto snapshot = LocalSnapshot::fromStamp("2023-05-29-101502");
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->id(), "2023-05-29-101502");
  EXPECT_EQ(snapshot->name(), "com.apple.TimeMachine.2023-05-29-101502.local");
}

TEST(LocalSnapshot, EqualSnapshotsHashAlike) {
  const auto a = LocalSnapshot::fromStamp("2023-05-29-101502");
  const auto b = LocalSnapshot::fromStamp("2023-05-29-101502");
  const auto c = LocalSnapshot::fromStamp("2023-05-29-101503");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(std::hash<LocalSnapshot>()(*a), std::hash<LocalSnapshot>()(*b));
  const std::unordered_set<LocalSnapshot> set{*a, *b, *c};
  EXPECT_EQ(set.size(), 2u);
}

TEST(ParseSnapshotDates, GivesNothingForAnEmptyListingOrAHeadingAlone) {
  EXPECT_TRUE(parseSnapshotDates("").empty());
  EXPECT_TRUE(parseSnapshotDates("Snapshot dates for all disks:\n").empty());
  EXPECT_TRUE(parseSnapshotDates("\n\r\n  \t\n").empty());
}

TEST(ParseSnapshotDates, ListsNewestFirst) {
  const auto snapshots = parseSnapshotDates(
      "Snapshot dates for all disks:\n"
      "2023-05-29-081502\n"
      "2023-05-29-091502\n"
      "2023-05-29-101502\n");
  EXPECT_EQ(stamps(snapshots),
            (std::vector<std::string>{"2023-05-29-101502", "2023-05-29-091502", "2023-05-29-081502"}));
}

TEST(ParseSnapshotDates, SplitsAtEveryLineBreakAndTrimsHorizontalSpace) {
  const struct {
    const char* name;
    std::string listing;
  } cases[] = {
      {"line feed", "2023-05-29-101502\n2023-05-28-101502"},
      {"carriage return and line feed", "2023-05-29-101502\r\n2023-05-28-101502\r\n"},
      {"carriage return alone", "2023-05-29-101502\r2023-05-28-101502"},
      {"vertical tab and form feed", "\v2023-05-29-101502\f2023-05-28-101502\v"},
      {"next line", "2023-05-29-101502\xC2\x85" "2023-05-28-101502"},
      {"line and paragraph separators", "2023-05-29-101502\xE2\x80\xA8" "2023-05-28-101502\xE2\x80\xA9"},
      {"spaces and tabs", "  2023-05-29-101502\t\n\t2023-05-28-101502   "},
      {"no-break and ideographic spaces", "\xC2\xA0" "2023-05-29-101502\xE3\x80\x80\n\xE2\x80\xAF" "2023-05-28-101502"},
      {"invalid bytes on other lines", "\xFF\xFE\n2023-05-29-101502\n\xC3\n2023-05-28-101502"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stamps(parseSnapshotDates(c.listing)),
              (std::vector<std::string>{"2023-05-29-101502", "2023-05-28-101502"}));
  }
}

TEST(ParseSnapshotDates, SkipsMalformedLinesAndFullNames) {
  const auto snapshots = parseSnapshotDates(
      "com.apple.TimeMachine.2023-05-29-101502.local\n"
      "2023-05-29-10150\n"
      "2023_05_29_101502\n"
      "2023-13-29-101502\n"
      "2023-05-29-101502 (dataless)\n"
      "2023-05-27-101502\n");
  EXPECT_EQ(stamps(snapshots), (std::vector<std::string>{"2023-05-27-101502"}));
}

TEST(ParseSnapshotDates, KeepsDuplicatesSideBySide) {
  const auto snapshots = parseSnapshotDates("2023-05-29-101502\n2023-05-30-101502\n2023-05-29-101502\n");
  ASSERT_EQ(snapshots.size(), 3u);
  EXPECT_EQ(snapshots[0].stamp(), "2023-05-30-101502");
  EXPECT_EQ(snapshots[1], snapshots[2]);
}

}  // namespace
}  // namespace quillon
