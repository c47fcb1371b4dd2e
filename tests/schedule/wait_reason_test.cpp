/*
 * Checks the sentences a WaitReason shows to users, its equality and its JSON form. One instant,
 * 07:00Z, runs through the tests, so its rendering by region, its part in equality and its stored
 * text can be compared. Writing yields one member named after the case, and reading accepts an
 * object with one known member whatever unknown ones stand beside it.
 */
#include "schedule/wait_reason.h"

#include <gtest/gtest.h>

#include "region/renderings.h"

namespace quillon {
namespace {

const Instant kSevenAm = Instant::fromUnixSeconds(1797404400);  // 2026-12-16T07:00:00Z

TEST(WaitReason, SummariesAreTheUsersSentences) {
  const Renderings newYork(Region{"en_US", "America/New_York"});
  EXPECT_EQ(WaitReason::onBattery().summary(newYork), "Waiting for the Mac to be connected to power");
  EXPECT_EQ(WaitReason::inUse().summary(newYork), "Waiting for the Mac to be idle");
  EXPECT_EQ(WaitReason::backupRunning().summary(newYork), "A backup is already running");
  EXPECT_EQ(WaitReason::destinationMissing().summary(newYork), "Waiting for the backup disk to be connected");
  // In December 07:00Z is 2:00 in New York and 08:00 in Berlin. A narrow no-break space, U+202F,
  // stands before AM, so a plain space would not match.
  EXPECT_EQ(WaitReason::quietHours(kSevenAm).summary(newYork), "Waiting for quiet hours to end at 2:00\u202FAM");
  EXPECT_EQ(WaitReason::quietHours(kSevenAm).summary(Renderings(Region{"de_DE", "Europe/Berlin"})),
            "Waiting for quiet hours to end at 08:00");
}

TEST(WaitReason, EqualityComparesCaseAndEndOfQuietHours) {
  EXPECT_EQ(WaitReason::inUse(), WaitReason::inUse());
  EXPECT_NE(WaitReason::inUse(), WaitReason::onBattery());
  EXPECT_EQ(WaitReason::quietHours(kSevenAm), WaitReason::quietHours(kSevenAm));
  // Same case, but an end one minute later: the instant takes part in equality.
  EXPECT_NE(WaitReason::quietHours(kSevenAm), WaitReason::quietHours(kSevenAm + 60));
}

TEST(WaitReasonJson, EveryCaseWritesOneMemberAndReadsBackEqual) {
  const WaitReason reasons[] = {WaitReason::quietHours(kSevenAm), WaitReason::onBattery(), WaitReason::inUse(),
                                WaitReason::backupRunning(), WaitReason::destinationMissing()};
  for (const WaitReason& reason : reasons) {
    SCOPED_TRACE(reason.summary(Renderings(Region{"en_US", "UTC"})));
    const auto written = toJson(reason);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->size(), 1u);
    EXPECT_EQ(*WaitReason::fromJson(*written), reason);
  }
  EXPECT_EQ(encodeCompact(*toJson(WaitReason::onBattery())), R"({"onBattery":{}})");
  EXPECT_EQ(encodeCompact(*toJson(WaitReason::quietHours(kSevenAm))),
            R"({"quietHours":{"until":"2026-12-16T07:00:00Z"}})");
}

TEST(WaitReasonJson, ReadingNeedsExactlyOneKnownMember) {
  // Unknown members are not counted, so sleeping alone makes zero keys, while inUse beside note
  // makes one. The member's value must be an object: true and null fail, and extra fields inside
  // it are ignored. A null error on a failing case leaves the message unchecked.
  const struct {
    const char* text;
    std::optional<WaitReason> expected;
    const char* error;
  } cases[] = {
      {R"({})", std::nullopt, "Invalid number of keys found, expected one."},
      {R"({"inUse":{},"onBattery":{}})", std::nullopt, "Invalid number of keys found, expected one."},
      {R"({"sleeping":{}})", std::nullopt, "Invalid number of keys found, expected one."},
      {R"({"inUse":{},"note":"x"})", WaitReason::inUse(), nullptr},
      {R"({"inUse":{"extra":1}})", WaitReason::inUse(), nullptr},
      {R"({"inUse":true})", std::nullopt, nullptr},
      {R"({"inUse":null})", std::nullopt, nullptr},
      {R"({"quietHours":{}})", std::nullopt, nullptr},
      {R"({"quietHours":{"until":"tomorrow"}})", std::nullopt, nullptr},
      {R"({"quietHours":{"until":"2026-12-16T07:00:00Z","by":"me"}})", WaitReason::quietHours(kSevenAm), nullptr},
      {R"([])", std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = WaitReason::fromJson(*parseJson(c.text));
    // Stops here if the two disagree, since the branches below dereference both.
    ASSERT_EQ(read.has_value(), c.expected.has_value());
    if (read) {
      EXPECT_EQ(*read, *c.expected);
    } else if (c.error) {
      EXPECT_EQ(read.error().description, c.error);
    }
  }
}

}  // namespace
}  // namespace quillon
