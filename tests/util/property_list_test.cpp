#include "util/property_list.h"

#include <gtest/gtest.h>

#include "support/plist_samples.h"
#include "util/iso8601.h"

namespace quillon {
namespace {

using testing::plistDocument;

TEST(PropertyList, ReadsEveryKindOfValueFromXml) {
  const auto list = parsePropertyList(plistDocument(R"(<dict>
    <key>text</key><string>caf&#233; &amp; more</string>
    <key>integer</key><integer>-42</integer>
    <key>large</key><integer>21852295168</integer>
    <key>real</key><real>0.25</real>
    <key>yes</key><true/>
    <key>no</key><false/>
    <key>date</key><date>2026-12-16T08:30:05Z</date>
    <key>data</key><data>AAEC</data>
    <key>array</key><array><integer>1</integer><string>two</string></array>
    <key>nested</key><dict><key>inner</key><string>value</string></dict>
  </dict>)"));
  ASSERT_TRUE(list.has_value()) << list.error().description;
  const auto* dictionary = list->as<PropertyList::Dictionary>();
  ASSERT_NE(dictionary, nullptr);
  EXPECT_EQ(dictionary->size(), 10u);
  EXPECT_EQ(*entry(*dictionary, "text"), PropertyList(std::string("caf\u00e9 & more")));
  EXPECT_EQ(*entry(*dictionary, "integer"), PropertyList(std::int64_t{-42}));
  EXPECT_EQ(*entry(*dictionary, "large"), PropertyList(std::int64_t{21852295168}));
  EXPECT_EQ(*entry(*dictionary, "real"), PropertyList(0.25));
  EXPECT_EQ(*entry(*dictionary, "yes"), PropertyList(true));
  EXPECT_EQ(*entry(*dictionary, "no"), PropertyList(false));
  EXPECT_EQ(*entry(*dictionary, "date"), PropertyList(*parseIso8601("2026-12-16T08:30:05Z")));
  EXPECT_EQ(*entry(*dictionary, "data"), PropertyList(PropertyList::Data{std::string("\0\1\2", 3)}));
  EXPECT_EQ(*entry(*dictionary, "array"),
            PropertyList(PropertyList::Array{PropertyList(std::int64_t{1}), PropertyList(std::string("two"))}));
  EXPECT_EQ(*entry(*dictionary, "nested"),
            PropertyList(PropertyList::Dictionary{{"inner", PropertyList(std::string("value"))}}));
  EXPECT_EQ(entry(*dictionary, "missing"), nullptr);
}

TEST(PropertyList, ReadsTheBinaryFormLikeTheXmlForm) {
  for (const std::string name : {"status_running", "destinations", "preferences"}) {
    SCOPED_TRACE(name);
    const auto xml = parsePropertyList(testing::recordedSample(name + ".xml"));
    const auto binary = parsePropertyList(testing::recordedSample(name + ".bplist"));
    ASSERT_TRUE(xml.has_value()) << xml.error().description;
    ASSERT_TRUE(binary.has_value()) << binary.error().description;
    EXPECT_EQ(*binary, *xml);
  }
}

TEST(PropertyList, BytesThatAreNotAPropertyListFailWithThePlatformsWording) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"plain text", "Backup session status:\n{\n    Running = 0;\n}\n"},
      {"JSON", R"({"Running": 1})"},
      {"unterminated XML", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>"},
      {"truncated binary", testing::recordedSample("truncated.bplist")},
      {"binary magic only", "bplist00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto list = parsePropertyList(c.bytes);
    ASSERT_FALSE(list.has_value());
    EXPECT_EQ(list.error().description,
              "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
  }
}

TEST(PropertyList, NestingBeyondFiveHundredAndTwelveLevelsIsRefusedNotRecursedInto) {
  const auto nested = [](std::size_t depth) {
    std::string value;
    for (std::size_t i = 0; i < depth; ++i) value += i % 2 == 0 ? "<array>" : "<dict><key>k</key>";
    value += "<true/>";
    for (std::size_t i = depth; i > 0; --i) value += (i - 1) % 2 == 0 ? "</array>" : "</dict>";
    return plistDocument(value);
  };
  EXPECT_TRUE(parsePropertyList(nested(512)).has_value());
  for (const std::size_t depth : {513, 100'000}) {
    SCOPED_TRACE(depth);
    const auto list = parsePropertyList(nested(depth));
    ASSERT_FALSE(list.has_value());
    EXPECT_EQ(list.error().description, "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
  }
}

TEST(PropertyList, ATextHoldingANulCharacterEndsThereInsteadOfAbortingTheProcess) {
  using namespace std::string_literals;
  const std::string binary = "bplist00"s + "\x53" "a\0b"s + "\x08"s + std::string(6, '\0') + "\x01\x01"s +
                             std::string(7, '\0') + "\x01"s + std::string(8, '\0') + std::string(7, '\0') + "\x0C"s;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"XML", plistDocument("<string>a\0b</string>"s)}, {"binary", binary}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto list = parsePropertyList(c.bytes);
    ASSERT_TRUE(list.has_value()) << list.error().description;
    EXPECT_EQ(*list, PropertyList("a"s));
  }
}

// A binary property list of one dictionary entry, the key and the value
// given as encoded objects.
std::string binaryDictionary(const std::string& key, const std::string& value) {
  using namespace std::string_literals;
  const auto keyAt = static_cast<char>(11);
  const auto valueAt = static_cast<char>(11 + key.size());
  const auto tableAt = static_cast<char>(11 + key.size() + value.size());
  return "bplist00"s + "\xD1\x01\x02"s + key + value + "\x08"s + keyAt + valueAt + std::string(6, '\0') + "\x01\x01"s +
         std::string(7, '\0') + "\x03"s + std::string(8, '\0') + std::string(7, '\0') + tableAt;
}

TEST(PropertyList, ABinaryKeyHoldingUPlus0000IsRefusedInsteadOfAbortingTheProcess) {
  using namespace std::string_literals;
  const std::string eAcuteThenNul = "\x62\x00\xE9\x00\x00"s;
  const std::string eAcuteThenB = "\x62\x00\xE9\x00\x62"s;
  const std::string asciiX = "\x51x"s;

  const auto refused = parsePropertyList(binaryDictionary(eAcuteThenNul, asciiX));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().description, "The data couldn\u2019t be read because it isn\u2019t in the correct format.");

  // The same key without U+0000 reads, and a value holding it ends there.
  EXPECT_EQ(parsePropertyList(binaryDictionary(eAcuteThenB, asciiX)),
            PropertyList(PropertyList::Dictionary{{"\u00e9b", PropertyList("x"s)}}));
  EXPECT_EQ(parsePropertyList(binaryDictionary("\x51k"s, eAcuteThenNul)),
            PropertyList(PropertyList::Dictionary{{"k", PropertyList("\u00e9"s)}}));
}

}  // namespace
}  // namespace quillon
