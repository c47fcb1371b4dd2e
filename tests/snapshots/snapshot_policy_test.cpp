/*
 * Pins down which snapshots a SnapshotPolicy condemns, how much space it asks to free, and how it
 * is stored as JSON. snapshotsToDelete need not get its input sorted and lists the condemned
 * snapshots newest first; a snapshot goes when either limit that is switched on rejects it.
 * bytesToThin and freeSpaceGoalFits work on the free-space minimum, with a gigabyte of
 * 1,000,000,000 bytes and results that saturate at the 64-bit range. The fixture fixes TZ to UTC,
 * so that stamps agree with the Unix time they are measured against.
 */
#include "snapshots/snapshot_policy.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "support/scoped_environment.h"

namespace quillon {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

class SnapshotsToDelete : public testing::Test {
 protected:
  // The optional is dereferenced unchecked, so the stamp must be valid in the zone that TZ names
  // at the time of the call.
  static LocalSnapshot snapshot(const char* stamp) { return *LocalSnapshot::fromStamp(stamp, Calendar::current()); }

  // Five snapshots an hour apart, given oldest first; the newest is 10:00.
  static std::vector<LocalSnapshot> fiveHourly() {
    return {snapshot("2026-01-01-060000"), snapshot("2026-01-01-070000"), snapshot("2026-01-01-080000"),
            snapshot("2026-01-01-090000"), snapshot("2026-01-01-100000")};
  }

  static std::vector<std::string> stamps(const std::vector<LocalSnapshot>& snapshots) {
    std::vector<std::string> result;
    for (const auto& s : snapshots) result.push_back(s.stamp());
    return result;
  }

  // 2026-01-01T10:00:00Z, the newest of fiveHourly().
  const Instant tenOClock = Instant::fromUnixSeconds(1767261600);

  // As a member of the fixture it is set before each test body runs; a test can switch the zone
  // through set() before it makes a snapshot.
  testing_support::ScopedEnvironment zone_{"TZ", "UTC"};
};

// Relies on limitsCount being on by default. isEnabled stays false here and the tests still expect
// condemned snapshots, so that flag has no say in snapshotsToDelete.
SnapshotPolicy countOnly(std::int64_t maxCount) {
  SnapshotPolicy policy;
  policy.limitsAge = false;
  policy.maxCount = maxCount;
  return policy;
}

SnapshotPolicy ageOnly(std::int64_t maxAgeHours) {
  SnapshotPolicy policy;
  policy.limitsCount = false;
  policy.maxAgeHours = maxAgeHours;
  return policy;
}

// With three kept, 10:00, 09:00 and 08:00 stay and the two older ones are listed newest first,
// though the input runs oldest first. A negative count acts as zero; kMin is the hard case,
// because negating it would overflow.
TEST_F(SnapshotsToDelete, CountLimitCondemnsAllButTheNewest) {
  const struct {
    const char* name;
    std::int64_t maxCount;
    std::vector<std::string> condemned;
  } cases[] = {
      {"three kept", 3, {"2026-01-01-070000", "2026-01-01-060000"}},
      {"more kept than exist", 9, {}},
      {"none kept",
       0,
       {"2026-01-01-100000", "2026-01-01-090000", "2026-01-01-080000", "2026-01-01-070000", "2026-01-01-060000"}},
      {"negative",
       -1,
       {"2026-01-01-100000", "2026-01-01-090000", "2026-01-01-080000", "2026-01-01-070000", "2026-01-01-060000"}},
      {"most negative",
       kMin,
       {"2026-01-01-100000", "2026-01-01-090000", "2026-01-01-080000", "2026-01-01-070000", "2026-01-01-060000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stamps(snapshotsToDelete(fiveHourly(), countOnly(c.maxCount), tenOClock)), c.condemned);
  }
}

TEST_F(SnapshotsToDelete, AgeLimitIsStrictAndCountsFractions) {
  // Exactly 2 hours old at 10:00, so a 2-hour limit keeps it; 0.001 seconds later it goes. An age
  // cut to whole hours would still read 2 and miss that.
  const LocalSnapshot twoHoursOld = snapshot("2026-01-01-080000");
  const struct {
    const char* name;
    double nowOffset;
    bool condemned;
  } cases[] = {{"exactly the limit", 0, false}, {"a millisecond older", 0.001, true}, {"younger", -1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(snapshotsToDelete({twoHoursOld}, ageOnly(2), tenOClock + c.nowOffset).size(), c.condemned ? 1u : 0u);
  }
}

TEST_F(SnapshotsToDelete, ZeroHoursCondemnsEverythingBeforeNowButNothingInTheFuture) {
  // The 10:00 snapshot has an age of 0, which is not more than 0, so it stays.
  const auto condemned = snapshotsToDelete(fiveHourly(), ageOnly(0), tenOClock);
  EXPECT_EQ(stamps(condemned), (std::vector<std::string>{"2026-01-01-090000", "2026-01-01-080000",
                                                         "2026-01-01-070000", "2026-01-01-060000"}));
  // At 06:00 the oldest is exactly 0 hours old and the rest lie ahead.
  EXPECT_TRUE(snapshotsToDelete(fiveHourly(), ageOnly(0), tenOClock - 4 * 3600).empty());
}

TEST_F(SnapshotsToDelete, BothLimitsCombineAndCountEvenTheOldOnes) {
  SnapshotPolicy policy;
  policy.maxCount = 2;
  policy.maxAgeHours = 3;
  auto snapshots = fiveHourly();
  snapshots.push_back(snapshot("2026-01-01-090000"));
  // Newest first: 10, 9, 9 (the count limit keeps two), 8, 7 (too old too), 6.
  EXPECT_EQ(stamps(snapshotsToDelete(snapshots, policy, tenOClock + 3600 * 5)),
            (std::vector<std::string>{"2026-01-01-100000", "2026-01-01-090000", "2026-01-01-090000",
                                      "2026-01-01-080000", "2026-01-01-070000", "2026-01-01-060000"}));
  // At 10:00 the count limit keeps 10:00 and one of the two 09:00 snapshots. 08:00 is 2 hours old
  // and 07:00 exactly 3, so the count alone condemns them; 06:00 breaks both limits and is still
  // listed once.
  EXPECT_EQ(stamps(snapshotsToDelete(snapshots, policy, tenOClock)),
            (std::vector<std::string>{"2026-01-01-090000", "2026-01-01-080000", "2026-01-01-070000",
                                      "2026-01-01-060000"}));
}

TEST_F(SnapshotsToDelete, KeepsNothingWhenBothLimitsAreOffOrTheListIsEmpty) {
  SnapshotPolicy policy;
  policy.limitsCount = false;
  policy.limitsAge = false;
  // With both limits off nothing is condemned, even more than 31 years later. The next call has
  // the default limits on but no snapshots.
  EXPECT_TRUE(snapshotsToDelete(fiveHourly(), policy, tenOClock + 1e9).empty());
  EXPECT_TRUE(snapshotsToDelete({}, SnapshotPolicy(), tenOClock).empty());
}

TEST_F(SnapshotsToDelete, EqualInstantsKeepTheirInputOrderAcrossTheCountBoundary) {
  // Two different stamps for one instant: 10:00 in Berlin is 09:00 in UTC.
  zone_.set("Europe/Berlin");
  const LocalSnapshot berlin = snapshot("2026-01-01-100000");
  zone_.set("UTC");
  const LocalSnapshot utc = snapshot("2026-01-01-090000");
  ASSERT_EQ(berlin.date(), utc.date());
  const LocalSnapshot newest = snapshot("2026-01-01-100000");

  // Two are kept: the newest, then whichever of the equal pair came first in the input, so sorting
  // must not reorder equal instants. In the second call the condemned 10:00 stamp belongs to the
  // Berlin snapshot, not to the newest, which has the same text.
  EXPECT_EQ(stamps(snapshotsToDelete({berlin, newest, utc}, countOnly(2), tenOClock)),
            (std::vector<std::string>{"2026-01-01-090000"}));
  EXPECT_EQ(stamps(snapshotsToDelete({utc, newest, berlin}, countOnly(2), tenOClock)),
            (std::vector<std::string>{"2026-01-01-100000"}));
}

TEST(BytesToThin, AsksForTheShortfallOnlyWhenTheRuleIsOnAndUnmet) {
  // The shortfall is minFreeGB times 1,000,000,000 less freeBytes: 50 GB wanted with
  // 49,000,000,000 free asks for 1,000,000,000. kMax / 1,000,000,000 is 9,223,372,036, the largest
  // minimum whose product still fits; one more saturates at kMax. Subtracting negative free bytes
  // can overflow as well and is held at kMax.
  const struct {
    const char* name;
    bool keepsFreeSpace;
    std::int64_t minFreeGB;
    std::int64_t freeBytes;
    // A goal that is exactly met gives no value rather than 0.
    std::optional<std::int64_t> bytes;
  } cases[] = {
      {"rule off", false, 50, 0, std::nullopt},
      {"one gigabyte short", true, 50, 49'000'000'000, 1'000'000'000},
      {"exactly met", true, 50, 50'000'000'000, std::nullopt},
      {"one byte short", true, 50, 49'999'999'999, 1},
      {"zero minimum", true, 0, 0, std::nullopt},
      {"negative minimum", true, -5, 0, std::nullopt},
      {"most negative minimum", true, kMin, 0, std::nullopt},
      {"largest exact minimum", true, kMax / 1'000'000'000, 0, kMax / 1'000'000'000 * 1'000'000'000},
      // Beyond the 64-bit range the target saturates at the largest count.
      {"minimum past the range", true, kMax / 1'000'000'000 + 1, 0, kMax},
      {"largest minimum", true, kMax, 1'000, kMax - 1'000},
      {"negative free bytes", true, kMax, -1'000, kMax},
      {"most negative free bytes", true, 1, kMin, kMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SnapshotPolicy policy;
    policy.keepsFreeSpace = c.keepsFreeSpace;
    policy.minFreeGB = c.minFreeGB;
    EXPECT_EQ(bytesToThin(c.freeBytes, policy), c.bytes);
  }
  EXPECT_EQ(bytesToThin(0, SnapshotPolicy()), std::nullopt);
}

TEST(FreeSpaceGoalFits, UpToTheVolumesCapacityWhateverTheRulesSwitch) {
  // 501 GB misses by one byte on a capacity of 500,999,999,999. A minimum of zero or less fits
  // even a capacity of 0, and kMax gigabytes saturate at kMax bytes, which fit a capacity of kMax
  // but not one byte less.
  const struct {
    std::int64_t minFreeGB;
    std::int64_t capacity;
    bool fits;
  } cases[] = {
      {500, 500'000'000'000, true},  {501, 500'999'999'999, false}, {100'000, 494'384'795'648, false},
      {0, 0, true},                  {-5, 0, true},                 {kMin, kMin, true},
      {kMax, kMax, true},            {kMax, kMax - 1, false},       {1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.minFreeGB) + " GB on " + std::to_string(c.capacity) + " bytes");
    SnapshotPolicy policy;
    policy.minFreeGB = c.minFreeGB;
    EXPECT_EQ(freeSpaceGoalFits(policy, c.capacity), c.fits);
    // The answer must not depend on the switch, so each row is asked with it both ways.
    policy.keepsFreeSpace = !policy.keepsFreeSpace;
    EXPECT_EQ(freeSpaceGoalFits(policy, c.capacity), c.fits);
  }
}

TEST(SnapshotPolicyJson, WritesTheSevenMembersWithTheDefaults) {
  EXPECT_EQ(encodeCompact(toJson(SnapshotPolicy())),
            R"({"isEnabled":false,"keepsFreeSpace":false,"limitsAge":true,"limitsCount":true,)"
            R"("maxAgeHours":12,"maxCount":3,"minFreeGB":50})");
}

TEST(SnapshotPolicyJson, RoundTripsAndIgnoresUnknownMembers) {
  // Each of the seven members differs from its default, so one left out on writing or reading
  // would show. kMax must come back exactly, which a detour through a double would spoil, and the
  // negative count shows that reading doesn't check the range.
  SnapshotPolicy policy;
  policy.isEnabled = true;
  policy.limitsCount = false;
  policy.maxCount = -7;
  policy.limitsAge = false;
  policy.maxAgeHours = kMax;
  policy.keepsFreeSpace = true;
  policy.minFreeGB = kMin;
  Json written = toJson(policy);
  written["extra"] = "ignored";
  EXPECT_EQ(SnapshotPolicy::fromJson(written), policy);
}

TEST(SnapshotPolicyJson, FailsAsAWholeOnAMissingNullOrMistypedMember) {
  const struct {
    const char* name;
    const char* key;
    Json value;
    const char* error;
  } cases[] = {
      {"flag as number", "isEnabled", 1, "Expected true or false for \"isEnabled\""},
      {"flag as text", "limitsAge", "true", "Expected true or false for \"limitsAge\""},
      {"number as text", "maxCount", "3", "Expected an integer for \"maxCount\""},
      {"fraction", "maxAgeHours", 1.5, "Expected an integer for \"maxAgeHours\""},
      {"null", "keepsFreeSpace", nullptr, "The member \"keepsFreeSpace\" is null"},
      {"past the 64-bit range", "minFreeGB", Json(9223372036854775808ULL),
       "Expected an integer within the 64-bit range for \"minFreeGB\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json value = toJson(SnapshotPolicy());
    value[c.key] = c.value;
    const auto read = SnapshotPolicy::fromJson(value);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().description, c.error);
  }
  // Absence is an error for each of the seven members: reading fills in no defaults.
  for (const char* key : {"isEnabled", "limitsCount", "maxCount", "limitsAge", "maxAgeHours", "keepsFreeSpace",
                          "minFreeGB"}) {
    SCOPED_TRACE(key);
    Json value = toJson(SnapshotPolicy());
    value.erase(key);
    const auto read = SnapshotPolicy::fromJson(value);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().description, std::string("No value for the member \"") + key + "\"");
  }
  EXPECT_FALSE(SnapshotPolicy::fromJson(Json::array()));
  // 3.0 counts as the integer 3, unlike 1.5 above, and the members may come in another order than
  // toJson writes them.
  EXPECT_EQ(SnapshotPolicy::fromJson(*parseJson(R"({"isEnabled":false,"limitsCount":true,"maxCount":3.0,)"
                                                R"("limitsAge":true,"maxAgeHours":12,"keepsFreeSpace":false,)"
                                                R"("minFreeGB":50})")),
            SnapshotPolicy());
}

}  // namespace
}  // namespace quillon
