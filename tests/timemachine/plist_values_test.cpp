/*
 * Pins down how property-list values become plain C++ ones. One reader gives a double for a
 * number, a boolean or a text that is a number from its first character to its last, and nothing
 * for other values. The other accepts a document only if its root is a dictionary, and otherwise
 * reports an error with a fixed description.
 */
#include "timemachine/plist_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/plist_samples.h"

namespace quillon {
namespace {

PropertyList text(std::string value) { return PropertyList(std::move(value)); }

TEST(PlistNumber, ReadsNumbersBooleansAndWholeTextsOnly) {
  const double infinity = std::numeric_limits<double>::infinity();
  // A case without a value is passed on as a null pointer. Hexadecimal floats count as numbers:
  // 0x1p-2 is 1 times 2 to the power of -2, so 0.25. The embedded NUL case gives its length, 2,
  // because a std::string made from the bare literal would stop at the NUL and hold a valid "1".
  const struct {
    const char* name;
    std::optional<PropertyList> value;
    std::optional<double> number;
  } cases[] = {
      {"absent", std::nullopt, std::nullopt},
      {"integer", PropertyList(std::int64_t{-1}), -1.0},
      {"real", PropertyList(0.25), 0.25},
      {"true", PropertyList(true), 1.0},
      {"false", PropertyList(false), 0.0},
      {"decimal text", text("0.5"), 0.5},
      {"text with sign and exponent", text("-2.5e-3"), -0.0025},
      {"text with a plus sign", text("+7"), 7.0},
      {"hexadecimal text", text("0x1p-2"), 0.25},
      {"infinity text", text("-INFINITY"), -infinity},
      {"short infinity text", text("inf"), infinity},
      {"empty text", text(""), std::nullopt},
      {"leading blank", text(" 0.5"), std::nullopt},
      {"leading tab", text("\t0.5"), std::nullopt},
      {"leading line feed", text("\n0.5"), std::nullopt},
      {"trailing percent sign", text("0.5%"), std::nullopt},
      {"trailing blank", text("0.5 "), std::nullopt},
      {"a comma as decimal mark", text("0,5"), std::nullopt},
      {"an embedded NUL", text(std::string("1\0", 2)), std::nullopt},
      {"a word", text("Running"), std::nullopt},
      {"date", PropertyList(Instant::fromUnixSeconds(0)), std::nullopt},
      {"data", PropertyList(PropertyList::Data{"1"}), std::nullopt},
      {"array", PropertyList(PropertyList::Array{PropertyList(1.0)}), std::nullopt},
      {"dictionary", PropertyList(PropertyList::Dictionary{}), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plist::number(c.value ? &*c.value : nullptr), c.number);
  }
  // NaN compares unequal even to itself, so it can't be a row of the table above and needs isnan.
  const PropertyList notANumber = text("nan");
  const auto parsed = plist::number(&notANumber);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(std::isnan(*parsed));
}

TEST(PlistTopLevel, OnlyADictionaryIsAcceptedAtTheTop) {
  for (const std::string value : {"<array><dict/></array>", "<string>Running</string>", "<integer>1</integer>"}) {
    SCOPED_TRACE(value);
    const auto root = plist::topLevelDictionary(testing::plistDocument(value));
    ASSERT_FALSE(root.has_value());
    EXPECT_EQ(root.error().description, "Unexpected output from tmutil");
  }
  const auto root = plist::topLevelDictionary(testing::plistDictionary("<key>Running</key><true/>"));
  ASSERT_TRUE(root.has_value()) << root.error().description;
  EXPECT_EQ(root->size(), 1u);
}

}  // namespace
}  // namespace quillon
