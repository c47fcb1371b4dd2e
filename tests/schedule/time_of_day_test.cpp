/*
 * Checks that TimeOfDay orders by total minutes while equality follows the two fields, and that
 * the minute count stops at the 64-bit limits.
 */
#include "schedule/time_of_day.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <unordered_set>

namespace quillon {
namespace {

TEST(TimeOfDay, OrdersByMinutesButComparesFields) {
  EXPECT_LT((TimeOfDay{0, 0}), (TimeOfDay{23, 59}));
  EXPECT_LT((TimeOfDay{9, 5}), (TimeOfDay{9, 30}));
  const TimeOfDay one{1, 0};
  const TimeOfDay sixty{0, 60};
  EXPECT_NE(one, sixty);
  EXPECT_FALSE(one < sixty);
  EXPECT_FALSE(sixty < one);
  EXPECT_TRUE(one <= sixty && one >= sixty);
  EXPECT_EQ(std::hash<TimeOfDay>{}(TimeOfDay{7, 15}), std::hash<TimeOfDay>{}(TimeOfDay{7, 15}));
  // 1:00 and 0:60 tie in order yet stay two entries; the repeated 1:00 is dropped.
  EXPECT_EQ((std::unordered_set<TimeOfDay>{{1, 0}, {0, 60}, {1, 0}}.size()), 2u);
}

TEST(TimeOfDay, MinutesSaturateInsteadOfOverflowing) {
  EXPECT_EQ((TimeOfDay{INT64_MAX, 59}.minutes()), INT64_MAX);
  EXPECT_EQ((TimeOfDay{INT64_MIN, -1}.minutes()), INT64_MIN);
  // -60 plus INT64_MAX fits, so this sum is exact.
  EXPECT_EQ((TimeOfDay{-1, INT64_MAX}.minutes()), INT64_MAX - 60);
  EXPECT_LT((TimeOfDay{23, 59}), (TimeOfDay{INT64_MAX, 0}));
}

}  // namespace
}  // namespace quillon
