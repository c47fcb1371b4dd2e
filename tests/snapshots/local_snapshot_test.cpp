/*
 * Checks how a stamp such as 2023-05-29-101502 becomes a LocalSnapshot. The stamp carries no zone,
 * so where the instant matters the tests set TZ first and only then ask for Calendar::current();
 * the same text then yields a different instant in each zone. The id is the stamp itself, while
 * equality also takes the instant into account.
 */
#include "snapshots/local_snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "support/scoped_environment.h"

namespace quillon {
namespace {

using SystemTimeZone = testing_support::ScopedEnvironment;

TEST(LocalSnapshot, ReadsTheStampInTheSystemTimeZone) {
  // The stamp reads 10:15:02 in each row. Berlin is two hours ahead of UTC in May, so its instant
  // is 7200 seconds less than the UTC row; New York is four hours behind, so its instant is 14400
  // more.
  const struct {
    const char* zone;
    double seconds;
  } cases[] = {{"UTC", 1685355302}, {"Europe/Berlin", 1685348102}, {"America/New_York", 1685369702}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    const SystemTimeZone zone("TZ", c.zone);
    const auto snapshot = LocalSnapshot::fromStamp("2023-05-29-101502", Calendar::current());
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
    inBerlin = LocalSnapshot::fromStamp("2023-05-29-101502", Calendar::current());
  }
  {
    const SystemTimeZone zone("TZ", "America/New_York");
    inNewYork = LocalSnapshot::fromStamp("2023-05-29-101502", Calendar::current());
  }
  ASSERT_TRUE(inBerlin && inNewYork);
  // The ids match because they are the stamp, yet the instants lie six hours apart (08:15:02 and
  // 14:15:02 UTC), so an id alone doesn't identify a snapshot across zones.
  EXPECT_EQ(inBerlin->id(), inNewYork->id());
  EXPECT_NE(*inBerlin, *inNewYork);
}

TEST(LocalSnapshot, RejectsAnythingButAWholeValidStamp) {
  const SystemTimeZone zone("TZ", "Europe/Berlin");
  // The last entry has the 17 characters of a valid stamp, so a length check alone would let it
  // through; the leading sign, which many number parsers take, must be refused too.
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
    EXPECT_FALSE(LocalSnapshot::fromStamp(stamp, Calendar::current()));
  }
  // The nearest valid neighbours: 29 February in a leap year at the last second of the day, and
  // 03:00:00, the first time Berlin's clocks show after the gap.
  EXPECT_TRUE(LocalSnapshot::fromStamp("2024-02-29-235959", Calendar::current()));
  EXPECT_TRUE(LocalSnapshot::fromStamp("2026-03-29-030000", Calendar::current()));
}

TEST(LocalSnapshot, NamesAndIdentifiesItselfByItsStamp) {
  const auto snapshot = LocalSnapshot::fromStamp("2023-05-29-101502", Calendar::current());
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->id(), "2023-05-29-101502");
  EXPECT_EQ(snapshot->name(), "com.apple.TimeMachine.2023-05-29-101502.local");
}

TEST(LocalSnapshot, EqualSnapshotsHashAlike) {
  const auto a = LocalSnapshot::fromStamp("2023-05-29-101502", Calendar::current());
  const auto b = LocalSnapshot::fromStamp("2023-05-29-101502", Calendar::current());
  const auto c = LocalSnapshot::fromStamp("2023-05-29-101503", Calendar::current());
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(std::hash<LocalSnapshot>()(*a), std::hash<LocalSnapshot>()(*b));
  // a and b collapse into one element, which needs equality and hash to agree.
  const std::unordered_set<LocalSnapshot> set{*a, *b, *c};
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace quillon
