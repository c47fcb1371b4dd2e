/*
 * Checks that random UUIDs have the version 4 layout and survive a round trip through text, and
 * that parsing accepts either letter case but no other form.
 */
#include "util/uuid.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace quillon {
namespace {

TEST(Uuid, RandomOnesAreVersion4UpperCaseAndDistinct) {
  std::unordered_set<Uuid> seen;
  for (int i = 0; i < 1000; ++i) {
    const Uuid uuid = Uuid::random();
    const std::string text = uuid.text();
    ASSERT_EQ(text.size(), 36u);
    EXPECT_EQ(text[14], '4');
    // Index 19 starts the fourth group; its top two bits are the variant, binary 10, which leaves
    // 8, 9, A or B.
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
    EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos) << text;
    EXPECT_EQ(Uuid::parse(text), uuid);
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(Uuid, ReadsEitherCaseAndWritesUpperCase) {
  const auto lower = Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
  const auto upper = Uuid::parse("0F8FAD5B-D9CB-469F-A165-70867728950E");
  ASSERT_TRUE(lower && upper);
  EXPECT_EQ(*lower, *upper);
  // Equal UUIDs must hash alike, or an unordered_set could hold both.
  EXPECT_EQ(std::hash<Uuid>()(*lower), std::hash<Uuid>()(*upper));
  EXPECT_EQ(lower->text(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
}

TEST(Uuid, RejectsOtherForms) {
  // Three rows have the correct 36 characters but a misplaced hyphen, a non-hex digit or spaces,
  // so checking the length is not enough.
  for (const char* text : {"", "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5b-d9cb-469f-a165-70867728950e0",
                           "0f8fad5bd9cb-469f-a165-70867728950e-", "{0f8fad5b-d9cb-469f-a165-70867728950}",
                           "0g8fad5b-d9cb-469f-a165-70867728950e", "0f8fad5b d9cb 469f a165 70867728950e"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Uuid::parse(text));
  }
}

}  // namespace
}  // namespace quillon
