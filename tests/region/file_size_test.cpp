/*
 * Checks how byte counts become short texts in decimal units, where 1000 of one unit make the
 * next. The same counts go through a region's renderings, which add the locale's decimal mark and
 * grouping, and through the plain renderings, which add neither. The plain path is also compared
 * with a direct call that takes the number writer as an argument, so the choice of unit and the
 * rounding are tested apart from the writing of the number.
 */
#include "region/file_size.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "region/renderings.h"

namespace quillon {
namespace {

TEST(FileSizeText, FollowsThePlatformsFileStyle) {
  const Renderings english(Region{"en_US", "UTC"});
  const struct {
    std::int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "Zero KB"},
      {1, "1 byte"},
      {2, "2 bytes"},
      {999, "999 bytes"},
      {1000, "1 KB"},
      {1499, "1 KB"},
      {999499, "999 KB"},
      {999999, "1 MB"},
      {1234567, "1.2 MB"},
      {1000000000, "1 GB"},
      {1500000000, "1.5 GB"},
      {12345678901, "12.35 GB"},
      {999999999999, "1 TB"},
      {INT64_MAX, "9,223.37 PB"},
      {-1500000000, "-1.5 GB"},
      {INT64_MIN, "-9,223.37 PB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(english.fileSize(c.bytes), c.text);
  }
}

TEST(FileSizeText, UsesTheLocalesDecimalMark) {
  EXPECT_EQ(Renderings(Region{"de_DE", "UTC"}).fileSize(1500000000), "1,5 GB");
  EXPECT_EQ(Renderings(Region{"fr_FR", "UTC"}).fileSize(12345678901), "12,35 GB");
  EXPECT_EQ(Renderings(Region{"de_DE", "UTC"}).fileSize(INT64_MAX), "9.223,37 PB");
}

// The region is German, yet the point stays and thousands are not grouped, because the plain form
// ignores the locale.
TEST(FileSizeText, WithoutIcuWritesAPlainNumber) {
  const struct {
    std::int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "Zero KB"},          {1, "1 byte"},         {999, "999 bytes"},        {1499, "1 KB"},
      {999999, "1 MB"},        {1234567, "1.2 MB"},   {1500000000, "1.5 GB"},    {12345678901, "12.35 GB"},
      {999999999999, "1 TB"},  {INT64_MAX, "9223.37 PB"}, {-1500000000, "-1.5 GB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Renderings::plain(Region{"de_DE", "UTC"}).fileSize(c.bytes), c.text);
    EXPECT_EQ(fileSizeText(c.bytes, decimalText), c.text);
  }
}

// The third field of the region is the number locale; the comma shows that it wins over en_US.
TEST(FileSizeText, FollowsTheNumberLocaleOverTheDateLocale) {
  EXPECT_EQ(Renderings(Region{"en_US", "UTC", "fr_FR"}).fileSize(12345678901), "12,35 GB");
}

// Whole-number arithmetic on the exact count: halves go up, and a count that
// rounds up to 1000 of a unit moves on to the next unit.
TEST(FileSizeText, RoundsTheExactCountHalfUp) {
  // 1005000000 is 1.005 GB, and the double nearest 1.005 lies just below the half, so
  // floating-point rounding could give 1 GB. 999950000 is 999.95 MB, which rounds to 1000.0 and
  // becomes 1 GB, while 999.995 PB has no larger unit and stays 1,000 PB.
  const struct {
    std::int64_t bytes;
    const char* text;
  } cases[] = {
      {1500, "2 KB"},           {2500, "3 KB"},          {999500, "1 MB"},
      {1050000, "1.1 MB"},      {1150000, "1.2 MB"},     {1249999, "1.2 MB"},
      {1250000, "1.3 MB"},      {1005000000, "1.01 GB"}, {1004999999, "1 GB"},
      {999949999, "999.9 MB"},  {999950000, "1 GB"},     {1100000000, "1.1 GB"},
      {999995000000000000, "1,000 PB"},
  };
  const Renderings english(Region{"en_US", "UTC"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(english.fileSize(c.bytes), c.text);
  }
}

// The fields are the whole part, the fraction as an integer and its digit count, so {1, 5, 2} pads
// 5 to 05. A digit count of 0 leaves out the mark.
TEST(DecimalText, WritesTheFractionWithItsLeadingZeros) {
  EXPECT_EQ(decimalText({1, 5, 2}), "1.05");
  EXPECT_EQ(decimalText({12, 35, 2}), "12.35");
  EXPECT_EQ(decimalText({7, 0, 0}), "7");
  EXPECT_EQ(decimalText({0, 9, 1}), "0.9");
}

}  // namespace
}  // namespace quillon
