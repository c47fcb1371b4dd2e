/*
 * Sends PropertyList values through propertyListXml and back through parsePropertyList, and
 * expects what comes out to equal what went in. The round trip runs through readBack, which turns
 * an error from either side into a test failure. Two tests look at the writer alone: one compares
 * a whole document byte for byte, the other checks the error for values the writer turns down.
 */
#include "util/property_list_xml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "util/iso8601.h"

namespace quillon {
namespace {

// What the platform's reader makes of what the writer wrote.
PropertyList readBack(const PropertyList& value) {
  // This function returns a value, so gtest's ASSERT macros, which return nothing, can't be used
  // here. A failure is recorded with ADD_FAILURE and an empty PropertyList goes back to the
  // caller, whose own comparison then still runs.
  const auto written = propertyListXml(value);
  if (!written) {
    ADD_FAILURE() << written.error().description;
    return {};
  }
  auto read = parsePropertyList(*written);
  if (!read) {
    ADD_FAILURE() << read.error().description << "\n" << *written;
    return {};
  }
  return *read;
}

// Makes the std::string first: C++ prefers to convert a bare literal, a const char*, to bool
// rather than to std::string.
PropertyList text(std::string value) { return PropertyList(std::move(value)); }

TEST(PropertyListXml, EveryKindOfValueReadsBackAsWritten) {
  // The numbers sit at the edges of their types. The largest int64_t has no exact double, so a
  // detour through floating point would change it; 5e-324 is the smallest positive double; and 2.0
  // could be written so that it passes for an integer. The data starts with NUL, so its length of
  // 4 is given, as otherwise the string would end up empty.
  const PropertyList value(PropertyList::Dictionary{
      {"text", text("plain")},
      {"integer", PropertyList(std::int64_t{-42})},
      {"largest", PropertyList(std::numeric_limits<std::int64_t>::max())},
      {"smallest", PropertyList(std::numeric_limits<std::int64_t>::min())},
      {"real", PropertyList(0.1)},
      {"whole real", PropertyList(2.0)},
      {"tiny real", PropertyList(5e-324)},
      {"yes", PropertyList(true)},
      {"no", PropertyList(false)},
      {"date", PropertyList(*parseIso8601("2026-12-18T09:25:41Z"))},
      {"data", PropertyList(PropertyList::Data{std::string("\0\1\2\xff", 4)})},
      {"array", PropertyList(PropertyList::Array{PropertyList(std::int64_t{1}), text("two")})},
      {"nested", PropertyList(PropertyList::Dictionary{{"inner", PropertyList(PropertyList::Array{})}})},
      {"empty", PropertyList(PropertyList::Dictionary{})},
  });
  EXPECT_EQ(readBack(value), value);
}

TEST(PropertyListXml, TextsKeepWhatXmlWouldChangeOrTakeAsMarkup) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"markup characters", "a < b && c > d </string>"},
      {"non-ASCII", "Sauvegarde d\u2019\u00e9t\u00e9 \u2014 \u65e5\u672c\u8a9e \U0001F4BE"},
      {"carriage return, which a reader turns into a line feed", "one\r\ntwo\rthree"},
      {"tab and line feed", "\tindented\nnext line\n"},
      {"spaces at both ends", "  padded  "},
      {"empty", ""},
      {"what looks like a reference", "&amp; &#13;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PropertyList::Dictionary dictionary;
    // The same text serves as key and as value, so both places where the writer puts text are
    // checked, with the empty text too.
    dictionary[c.text] = PropertyList(c.text);
    const PropertyList value(dictionary);
    EXPECT_EQ(readBack(value), value);
  }
}

TEST(PropertyListXml, RealsOutsideTheFiniteOnesUseTheNamesBothReadersKnow) {
  const auto read = readBack(PropertyList(PropertyList::Array{PropertyList(std::numeric_limits<double>::infinity()),
                                                              PropertyList(-std::numeric_limits<double>::infinity()),
                                                              PropertyList(std::numeric_limits<double>::quiet_NaN())}));
  // The array is taken apart rather than compared whole, because NaN is not equal to itself and
  // needs std::isnan. The ASSERT lines stop the test before a null pointer is followed or a
  // missing element is read.
  const auto* array = read.as<PropertyList::Array>();
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(array->size(), 3u);
  EXPECT_EQ((*array)[0], PropertyList(std::numeric_limits<double>::infinity()));
  EXPECT_EQ((*array)[1], PropertyList(-std::numeric_limits<double>::infinity()));
  const double* nan = (*array)[2].as<double>();
  ASSERT_NE(nan, nullptr);
  EXPECT_TRUE(std::isnan(*nan));
}

TEST(PropertyListXml, DataOfEveryLengthModuloThreeReadsBack) {
  // Base64 turns three bytes into four characters and pads what is left over. Lengths 0 to 4 cover
  // each remainder, and 200 = 66 * 3 + 2 does so for a longer run.
  for (const std::string& bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                                   std::string("abcd"), std::string(200, '\xfe')}) {
    SCOPED_TRACE(bytes.size());
    const PropertyList value(PropertyList::Data{bytes});
    EXPECT_EQ(readBack(value), value);
  }
}

TEST(PropertyListXml, IsLaidOutAsThePlatformWritesIt) {
  const auto written = propertyListXml(
      PropertyList(PropertyList::Dictionary{{"b", PropertyList(PropertyList::Array{PropertyList(true)})},
                                            {"a", text("x")},
                                            {"c", PropertyList(PropertyList::Array{})}}));
  ASSERT_TRUE(written.has_value()) << written.error().description;
  // The entries are given as b, a, c and expected as a, b, c, so key order is part of the layout.
  // The outermost dict is not indented, its entries have one tab, and an empty array shrinks to a
  // single tag.
  EXPECT_EQ(*written,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n"
            "<dict>\n"
            "\t<key>a</key>\n"
            "\t<string>x</string>\n"
            "\t<key>b</key>\n"
            "\t<array>\n"
            "\t\t<true/>\n"
            "\t</array>\n"
            "\t<key>c</key>\n"
            "\t<array/>\n"
            "</dict>\n"
            "</plist>\n");
}

TEST(PropertyListXml, RefusesWhatNoReaderWouldReadBack) {
  // The reason is only a part of the expected message. The first case also pins how the offending
  // text is quoted. U+FFFE is well-formed UTF-8 that XML still excludes, while \xe9 starts a
  // sequence that never continues. -62135596800 is the first second of year 1, so one second less
  // falls just outside.
  const struct {
    const char* name;
    PropertyList value;
    const char* reason;
  } cases[] = {
      {"a control character in a text", text(std::string("bell\a")), "the text \"bell\a\" is not one XML can hold"},
      {"NUL in a key", PropertyList(PropertyList::Dictionary{{std::string("k\0y", 3), text("v")}}),
       "is not one XML can hold"},
      {"bytes that are not UTF-8", PropertyList(PropertyList::Array{text("caf\xe9")}), "is not one XML can hold"},
      {"U+FFFE", text("\xef\xbf\xbe"), "is not one XML can hold"},
      {"a date before year 1", PropertyList(Instant::fromUnixSeconds(-62135596800.0 - 1)),
       "a date outside the years 0001 to 9999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto written = propertyListXml(c.value);
    // Has to be an ASSERT, since error() may be read only when there is no value. It leaves the
    // whole test, so later cases don't run after a failure here.
    ASSERT_FALSE(written.has_value());
    EXPECT_TRUE(written.error().description.starts_with("Couldn't write a property list: "))
        << written.error().description;
    EXPECT_NE(written.error().description.find(c.reason), std::string::npos) << written.error().description;
  }
}

}  // namespace
}  // namespace quillon
