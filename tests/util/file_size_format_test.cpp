/*
 * Checks how fileSizeText words a byte count for a region: with ICU by default, without it when
 * the function table is null, and with the loaded table passed in.
 */
#include "util/file_size_format.h"

#include <gtest/gtest.h>

#include "util/icu_library.h"

namespace quillon {
namespace {

TEST(FileSizeText, FollowsThePlatformsFileStyle) {
  const Region english{"en_US", "UTC"};
  // Units step by 1000, and rounding can move a count up a unit: 999499 stays at 999 KB, but
  // 999999 would round to 1000 KB and so reads 1 MB.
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(fileSizeText(c.bytes, english), c.text);
  }
}

TEST(FileSizeText, UsesTheLocalesDecimalMark) {
  EXPECT_EQ(fileSizeText(1500000000, {"de_DE", "UTC"}), "1,5 GB");
  EXPECT_EQ(fileSizeText(12345678901, {"fr_FR", "UTC"}), "12,35 GB");
}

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
    // With a null table the German region has no effect: the mark is a point and INT64_MAX gets no
    // grouping.
    EXPECT_EQ(fileSizeText(c.bytes, {"de_DE", "UTC"}, nullptr), c.text);
  }
}

TEST(FileSizeText, GoesThroughTheLoadedIcu) {
  const IcuFunctions* icu = loadedIcu();
  ASSERT_NE(icu, nullptr) << icuLibrary().error().description;
  // The region's third field wins over en_US, which alone gives 12.35 GB.
  EXPECT_EQ(fileSizeText(12345678901, {"en_US", "UTC", "fr_FR"}, icu), "12,35 GB");
}

}  // namespace
}  // namespace quillon
