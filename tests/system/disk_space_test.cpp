/*
 * Checks that used space is the total less free and purgeable space, floored at zero: 500 - 200 -
 * 100 gives 200, but 100 - 90 - 20 gives 0.
 */
#include "system/disk_space.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillon {
namespace {

TEST(DiskSpace, UsedIsWhatRemainsAndNeverNegative) {
  EXPECT_EQ((DiskSpace{"Disk", 500, 200, 100}.used()), 200);
  EXPECT_EQ((DiskSpace{"Disk", 100, 90, 20}.used()), 0);
  // Subtracting the lowest 64-bit value from the highest would overflow, so the result has to stop
  // at the maximum.
  EXPECT_EQ((DiskSpace{"Disk", std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(), 0}
                 .used()),
            std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace quillon
