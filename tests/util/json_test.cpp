#include "util/json.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(JsonWriters, PrettyMatchesThePlatformLayout) {
  const auto value = *parseJson(R"({"b":{"z":1,"a":[true,null]},"a":"x/y","e":{},"l":[]})");
  EXPECT_EQ(encodePretty(value),
            "{\n"
            "  \"a\" : \"x\\/y\",\n"
            "  \"b\" : {\n"
            "    \"a\" : [\n"
            "      true,\n"
            "      null\n"
            "    ],\n"
            "    \"z\" : 1\n"
            "  },\n"
            "  \"e\" : {},\n"
            "  \"l\" : []\n"
            "}");
}

TEST(JsonWriters, CompactHasNoWhiteSpaceAndEscapesAsThePlatformDoes) {
  const Json value = {{"m", "a/b\n\"q\"\\ \x01 \xC3\xA9"}, {"n", -3}};
  EXPECT_EQ(encodeCompact(value), "{\"m\":\"a\\/b\\n\\\"q\\\"\\\\ \\u0001 \xC3\xA9\",\"n\":-3}");
  EXPECT_EQ(*parseJson(encodeCompact(value)), value);
}

// The writer of the companion's output: dates keep their "/", and no control
// character or byte that is not UTF-8 reaches a terminal raw, while the
// result still reads back as JSON.
TEST(JsonWriters, ReadableKeepsSlashesAndEscapesEveryControl) {
  const Json value = {{"date", "12/17/26, 9:00\u202FAM"},
                      {"tool",
                       "busy\x1B]0;owned\x07\r\x7F \xC2\x9B"
                       "2J \xE2\x80\xAE"
                       "abc \xC3\xA9"}};
  const std::string written = encodeReadable(value);
  EXPECT_EQ(written,
            "{\n"
            "  \"date\" : \"12/17/26, 9:00\u202FAM\",\n"
            "  \"tool\" : \"busy\\u001b]0;owned\\u0007\\r\\u007f \\u009b2J \\u202eabc \xC3\xA9\"\n"
            "}");
  EXPECT_EQ(*parseJson(written), value);
  // A byte that is not UTF-8 becomes U+FFFD, so the output is still JSON.
  const Json invalid = {{"tool", "caf\xE9!"}};
  EXPECT_EQ(encodeReadable(invalid), "{\n  \"tool\" : \"caf\\ufffd!\"\n}");
  EXPECT_TRUE(parseJson(encodeReadable(invalid)));
}

TEST(JsonReaders, RejectInvalidTextAndInvalidUtf8) {
  EXPECT_FALSE(parseJson("{"));
  EXPECT_FALSE(parseJson("{} x"));
  EXPECT_FALSE(parseJson("\"\xFF\""));
  EXPECT_TRUE(parseJson(" {} \n"));
}

TEST(JsonReaders, IntegersFollowThePlatformDecoder) {
  const struct {
    const char* text;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"3", 3},
      {"3.0", 3},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"1e19", std::nullopt},
      {"3.5", std::nullopt},
      {"\"3\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto object = *parseJson(std::string("{\"n\":") + c.text + "}");
    const auto read = json::integerMember(object, "n");
    ASSERT_EQ(read.has_value(), c.value.has_value());
    if (read) {
      EXPECT_EQ(*read, *c.value);
    }
  }
  EXPECT_FALSE(json::integerMember(*parseJson("{}"), "n"));
}

TEST(JsonReaders, OptionalDatesTreatNullAsAbsentButRejectBadText) {
  const auto object = *parseJson(R"({"a":null,"b":"2026-01-01T00:00:00Z","c":"yesterday","d":5})");
  EXPECT_EQ(*json::optionalDateMember(object, "a"), std::nullopt);
  EXPECT_EQ(*json::optionalDateMember(object, "missing"), std::nullopt);
  EXPECT_EQ(*json::optionalDateMember(object, "b"), Instant::fromUnixSeconds(1767225600));
  EXPECT_FALSE(json::optionalDateMember(object, "c"));
  EXPECT_FALSE(json::optionalDateMember(object, "d"));
}

// Nothing in reading or writing JSON recurses once per level of nesting: a
// value nested 100 000 deep reads, writes and goes away without overflowing
// the stack. (The pretty layout's indents grow with the square of the depth,
// so it is held to its form at a depth that keeps them small.)
TEST(JsonWriters, NestingAsDeepAsTheInputGoesDoesNotOverflowTheStack) {
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + R"({"a\/b":1})" + std::string(depth, ']');
  };
  const std::string deep = nested(100000);
  const auto value = parseJson(deep);
  ASSERT_TRUE(value);
  EXPECT_EQ(encodeCompact(*value), deep);

  constexpr std::size_t kDepth = 1000;
  const auto indent = [](std::size_t level) { return std::string(2 * level, ' '); };
  std::string expected;
  for (std::size_t level = 0; level < kDepth; ++level) expected += "[\n" + indent(level + 1);
  expected += "{\n" + indent(kDepth + 1) + R"("a\/b" : 1)" + "\n" + indent(kDepth) + "}";
  for (std::size_t level = kDepth; level-- > 0;) expected += "\n" + indent(level) + "]";
  EXPECT_EQ(encodePretty(*parseJson(nested(kDepth))), expected);
}

}  // namespace
}  // namespace quillon
