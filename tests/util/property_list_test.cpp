/*
 * Tests parsePropertyList on XML and binary bytes, then the parts beneath it: buildPropertyList,
 * which turns a tree of platform nodes into a PropertyList, and propertyListDate. plistDocument
 * and declaredXml supply XML text; binaryList joins encoded objects into a binary list, with
 * arrayOf, binaryDictionary and binaryDate preparing objects for it. The tree tests skip parsing
 * and hand FakeNode trees to the walk through a fetch callback. Two bounds recur throughout: how
 * deep containers may nest, and how many values shared containers may expand to. A refused list
 * carries one fixed error text; a refused tree is an empty optional.
 */
#include "util/property_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/plist_samples.h"
#include "util/iso8601.h"
#include "util/property_list_nodes.h"
#include "util/property_list_shape.h"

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
  // as() gives a null pointer when the value is of another kind, so the assertion below must come
  // before any use of the dictionary.
  const auto* dictionary = list->as<PropertyList::Dictionary>();
  ASSERT_NE(dictionary, nullptr);
  EXPECT_EQ(dictionary->size(), 10u);
  EXPECT_EQ(*entry(*dictionary, "text"), PropertyList(std::string("caf\u00e9 & more")));
  EXPECT_EQ(*entry(*dictionary, "integer"), PropertyList(std::int64_t{-42}));
  // 21852295168 does not fit in 32 bits, so this fails if an integer is narrowed on the way.
  EXPECT_EQ(*entry(*dictionary, "large"), PropertyList(std::int64_t{21852295168}));
  EXPECT_EQ(*entry(*dictionary, "real"), PropertyList(0.25));
  EXPECT_EQ(*entry(*dictionary, "yes"), PropertyList(true));
  EXPECT_EQ(*entry(*dictionary, "no"), PropertyList(false));
  EXPECT_EQ(*entry(*dictionary, "date"), PropertyList(*parseIso8601("2026-12-16T08:30:05Z")));
  // AAEC is base64 for the three bytes 0, 1 and 2. The explicit length is needed because the first
  // of them is a NUL, at which a plain C string would end.
  EXPECT_EQ(*entry(*dictionary, "data"), PropertyList(PropertyList::Data{std::string("\0\1\2", 3)}));
  EXPECT_EQ(*entry(*dictionary, "array"),
            PropertyList(PropertyList::Array{PropertyList(std::int64_t{1}), PropertyList(std::string("two"))}));
  EXPECT_EQ(*entry(*dictionary, "nested"),
            PropertyList(PropertyList::Dictionary{{"inner", PropertyList(std::string("value"))}}));
  // A missing key gives a null pointer. The checks above dereference the result at once, so they
  // rely on their keys being in the document.
  EXPECT_EQ(entry(*dictionary, "missing"), nullptr);
}

TEST(PropertyList, ReadsTheBinaryFormLikeTheXmlForm) {
  // Each name is one sample kept in both forms. Whole trees are compared, so a difference in any
  // nested value or kind shows up, and both results are asserted first because the comparison
  // dereferences them.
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
  // The description does not tell these cases apart: an empty input, a foreign format and a list
  // cut short all give the same sentence. The last case has the header of a binary list but
  // neither objects nor a trailer.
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
    EXPECT_EQ(list.error().description, "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
  }
}

TEST(PropertyList, NestingBeyondFiveHundredAndTwelveLevelsIsRefusedNotRecursedInto) {
  // Even levels are arrays and odd ones dictionaries. The second loop closes from the innermost
  // level outwards, so i - 1 is the level being closed. A depth of 2 gives an array holding a
  // dictionary whose key k maps to true.
  const auto nested = [](std::size_t depth) {
    std::string value;
    for (std::size_t i = 0; i < depth; ++i) value += i % 2 == 0 ? "<array>" : "<dict><key>k</key>";
    value += "<true/>";
    for (std::size_t i = depth; i > 0; --i) value += (i - 1) % 2 == 0 ? "</array>" : "</dict>";
    return plistDocument(value);
  };
  // 512 is the deepest nesting still read, and 513 below the first refused. At 300 000 levels a
  // reader that spends a stack frame on each would crash before it could report anything, so the
  // depth has to be known before such a reader sees the list.
  EXPECT_TRUE(parsePropertyList(nested(512)).has_value());
  for (const std::size_t depth : {513, 300'000}) {
    SCOPED_TRACE(depth);
    const auto list = parsePropertyList(nested(depth));
    ASSERT_FALSE(list.has_value());
    EXPECT_EQ(list.error().description, "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
  }
}

TEST(PropertyList, XmlNestingCountsOnlyOpenContainerTags) {
  std::string siblings;
  // 300 empty array tags and 300 dictionary pairs lie side by side, so at most two containers are
  // open at a time. A count of opening tags that ignored closings would reach 601 and refuse this
  // flat list.
  for (int i = 0; i < 600; ++i) siblings += i % 2 == 0 ? "<array/>" : "<dict></dict>";
  const auto readable = parsePropertyList(plistDocument("<array>" + siblings + "</array>"));
  ASSERT_TRUE(readable.has_value()) << readable.error().description;
  EXPECT_EQ(readable->as<PropertyList::Array>()->size(), 600u);

  // A closing tag inside a comment closes nothing: counted, it would let
  // through nesting deep enough to overflow libplist's stack.
  std::string hidden;
  // Each round opens one array and adds one closing tag that does not count. A scan that took the
  // comment for markup would see the depth fall back to zero every round, while it really climbs
  // to 300 000. The closing tags that follow keep the document well formed, so depth is the reason
  // to refuse it.
  for (int i = 0; i < 300'000; ++i) hidden += "<array><!-- <b/> </array> -->";
  hidden += "<true/>";
  for (int i = 0; i < 300'000; ++i) hidden += "</array>";
  EXPECT_FALSE(parsePropertyList(plistDocument(hidden)).has_value());
}

TEST(PropertyList, ATextHoldingANulCharacterEndsThereInsteadOfAbortingTheProcess) {
  using namespace std::string_literals;
  // A whole binary list written by hand. The header fills bytes 0 to 7 and the text object (0x53,
  // three characters) bytes 8 to 11, so the one-entry offset table holds 8 and itself sits at 12,
  // the 0x0C that ends the trailer. The s suffixes keep the NUL bytes, and the literal is split
  // after \x53 because the letter a would otherwise be read as one more hexadecimal digit.
  const std::string binary = "bplist00"s +
                             "\x53"
                             "a\0b"s +
                             "\x08"s + std::string(6, '\0') + "\x01\x01"s + std::string(7, '\0') + "\x01"s +
                             std::string(8, '\0') + std::string(7, '\0') + "\x0C"s;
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

std::string bigEndian32(std::uint32_t value) {
  // Most significant byte first, the order that binary lists use for their numbers: 258 becomes 00
  // 00 01 02. Each cast keeps only the low eight bits of the shifted value.
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

// A binary property list of `objects`, already encoded with four-byte
// references, the first on top; its offset table has `offsetSize` bytes an
// entry (any of 1 to 8: libplist writes 3 for lists between 64 KiB and
// 16 MiB).
std::string binaryList(const std::vector<std::string>& objects, std::size_t offsetSize = 4) {
  std::string list = "bplist00";
  std::string table;
  for (const auto& object : objects) {
    // The offset is the list's length before the object is appended, which is where the object
    // will start. Widths under four drop leading bytes: with width 3, offset 8 is written 00 00
    // 08. This is right only while the offsets fit in the narrower entry, so small widths need
    // small lists.
    table += bigEndian32(static_cast<std::uint32_t>(list.size())).substr(4 - std::min<std::size_t>(offsetSize, 4));
    // Widths over four put zeros in front of the four bytes just added: width 7 gives three zeros
    // and then the offset. Inserting them at the end of the table would multiply the offset
    // instead.
    if (offsetSize > 4) table.insert(table.size() - 4, offsetSize - 4, '\0');
    list += object;
  }
  const auto tableAt = static_cast<std::uint32_t>(list.size());
  // The trailer is 32 bytes, counted from the end of the list, so nothing may follow it: six
  // unused bytes, the width of an offset, the width of a reference (4), then three eight-byte
  // numbers: the object count, the index of the top object (0) and the position of the offset
  // table. The upper four bytes of each number are zero.
  return list + table + std::string(6, '\0') + static_cast<char>(offsetSize) + "\x04" + std::string(4, '\0') +
         bigEndian32(static_cast<std::uint32_t>(objects.size())) + std::string(8, '\0') + std::string(4, '\0') +
         bigEndian32(tableAt);
}

std::string arrayOf(std::initializer_list<std::uint32_t> references) {
  // The low half of the marker byte holds the count, so this works for up to 14 references; the
  // value 15 would announce a separate length object. Two references give 0xA2 and eight more
  // bytes.
  std::string array(1, static_cast<char>(0xA0 + references.size()));
  for (const auto reference : references) array += bigEndian32(reference);
  return array;
}

constexpr const char* kNotAPropertyList = "The data couldn\u2019t be read because it isn\u2019t in the correct format.";

TEST(PropertyList, ABinaryKeyHoldingUPlus0000IsRefusedInsteadOfAbortingTheProcess) {
  using namespace std::string_literals;
  const auto dictionary = [](const std::string& key, const std::string& value) {
    // Object 0 is a dictionary with one pair (0xD1): its key is object 1 and its value object 2.
    // Callers pass both already encoded, marker byte included.
    return binaryList({"\xD1"s + bigEndian32(1) + bigEndian32(2), key, value});
  };
  // 0x62 starts a text of two UTF-16 units, high byte first: 00 E9 is the accented e, and the
  // second unit is U+0000 here and the letter b in the next line. The s suffix keeps the zero
  // bytes.
  const std::string eAcuteThenNul = "\x62\x00\xE9\x00\x00"s;
  const std::string eAcuteThenB = "\x62\x00\xE9\x00\x62"s;

  const auto refused = parsePropertyList(dictionary(eAcuteThenNul, "\x51x"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().description, kNotAPropertyList);

  // The same key without U+0000 reads, and a value holding it ends there.
  EXPECT_EQ(parsePropertyList(dictionary(eAcuteThenB, "\x51x")),
            PropertyList(PropertyList::Dictionary{{"\u00e9b", PropertyList("x"s)}}));
  // U+0000 is judged by its place: the bytes refused above as a key are accepted here as a value,
  // cut to the one letter before the zero unit.
  EXPECT_EQ(parsePropertyList(dictionary("\x51k", eAcuteThenNul)),
            PropertyList(PropertyList::Dictionary{{"k", PropertyList("\u00e9"s)}}));
}

TEST(PropertyList, BinaryContainersThatExpandBeyondTheListOrNestTooDeeplyAreRefused) {
  // Each array holds the next one twice: libplist would copy the last one
  // 2^40 times.
  std::vector<std::string> doubling;
  for (std::uint32_t index = 0; index < 40; ++index) doubling.push_back(arrayOf({index + 1, index + 1}));
  // 0x09 encodes true. It becomes object 40, the one that the last array refers to, so the
  // references end at a real object and only the expansion is at fault.
  doubling.push_back("\x09");
  // Each array holds the next once: a chain of `depth` arrays.
  const auto chain = [](std::uint32_t depth) {
    std::vector<std::string> objects;
    // Object i refers to object i + 1, so the objects lie in the file side by side and the depth
    // comes from the references alone. Nothing in the order of the bytes hints at it, unlike with
    // XML tags.
    for (std::uint32_t index = 0; index < depth; ++index) objects.push_back(arrayOf({index + 1}));
    objects.push_back("\x09");
    return binaryList(objects);
  };
  // The cycle needs only two objects, each an array holding the other, yet following its
  // references would never end. The 513 levels are one more than the chain that is read below.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"shared 2^40 times", binaryList(doubling)},
               {"a cycle", binaryList({arrayOf({1}), arrayOf({0})})},
               {"513 levels", chain(513)},
               {"200 000 levels", chain(200'000)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto list = parsePropertyList(c.bytes);
    ASSERT_FALSE(list.has_value());
    EXPECT_EQ(list.error().description, kNotAPropertyList);
  }

  // Sharing within the list's size, and 512 levels, read as usual.
  PropertyList innermost(true);
  for (int level = 0; level < 512; ++level) innermost = PropertyList(PropertyList::Array{innermost});
  EXPECT_EQ(parsePropertyList(chain(512)), innermost);
  const PropertyList pair(PropertyList::Array{PropertyList(true), PropertyList(true)});
  // Object 0 holds object 1 twice, and that holds true twice: three objects expand to seven
  // values, in a list of 71 bytes. Sharing as such is therefore allowed, and each reference yields
  // a full copy.
  EXPECT_EQ(parsePropertyList(binaryList({arrayOf({1, 1}), arrayOf({2, 2}), "\x09"})),
            PropertyList(PropertyList::Array{pair, pair}));
}

// A binary property list whose top object is a dictionary of `pairs`
// (key object, value object), each already encoded.
std::string binaryDictionary(const std::vector<std::pair<std::string, std::string>>& pairs) {
  // As in arrayOf, the low half of the marker is the count, so at most 14 pairs fit.
  std::string top(1, static_cast<char>(0xD0 + pairs.size()));
  // The empty first entry holds the place of the dictionary, which binaryList takes as the top
  // object. It shifts the rest by one, so pair i has its key at 1 + 2i and its value at 2 + 2i.
  std::vector<std::string> objects{""};
  // The format lists all key references before all value references, hence two loops. Two pairs
  // give the references 1, 3, 2, 4.
  for (std::uint32_t index = 0; index < pairs.size(); ++index) top += bigEndian32(1 + 2 * index);
  for (std::uint32_t index = 0; index < pairs.size(); ++index) top += bigEndian32(2 + 2 * index);
  for (const auto& [key, value] : pairs) {
    objects.push_back(key);
    objects.push_back(value);
  }
  objects[0] = top;
  return binaryList(objects);
}

// An XML list declaring `encoding`, holding the text `value`.
std::string declaredXml(const std::string& encoding, const std::string& value) {
  // The text goes in as it is, neither escaped nor converted. That lets a case hold bytes that
  // contradict the declared encoding, such as a Latin-1 byte under US-ASCII.
  return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<plist version=\"1.0\">\n<string>" + value +
         "</string>\n</plist>\n";
}

// The one rule that both platforms' readers follow, whichever reader the
// build has: only the XML and the binary form are property lists, a value
// that its form cannot hold makes the list unreadable, and a declared
// encoding is read as declared.
TEST(PropertyList, BothPlatformsReadTheSameListsAlikeAndRefuseTheSameBytes) {
  using namespace std::string_literals;
  const auto text = [](const char* value) { return std::optional<PropertyList>(PropertyList(std::string(value))); };
  const auto integer = [](std::int64_t value) { return std::optional<PropertyList>(PropertyList(value)); };
  const auto real = [](double value) { return std::optional<PropertyList>(PropertyList(value)); };
  const std::optional<PropertyList> refused;
  // The same letter a in two encodings, ASCII here and UTF-16 in the next line. Used as two keys
  // of one dictionary they must count as the same key, although their bytes differ.
  const std::string ascii = "\x51"s + "a";
  const std::string utf16 = "\x61\x00\x61"s;
  // The low half of an integer's marker is the power of two that gives its size: 0x10 has one
  // byte, 0x11 two, 0x13 eight, 0x14 sixteen. Size decides the sign: two bytes of FF read as
  // 65535, eight as -1. A sixteen-byte integer reads when it holds 5, but 2^63, 2^64 and -1 in
  // that size are refused.
  const std::string one = "\x10\x01";
  // A repeated key is treated differently in the two forms: in XML the last value stands, so a is
  // 2, while a binary dictionary with the same key twice is refused. Text is strict in both: stray
  // bytes and lone surrogates make the list unreadable and are not replaced. A byte-order mark is
  // accepted before UTF-8 but not together with a declared Latin-1.
  const struct {
    const char* name;
    std::string bytes;
    std::optional<PropertyList> expected;  // absent: not a property list
  } cases[] = {
      // Text in the OpenStep and strings-file forms, which only the Mac's
      // library would read.
      {"whitespace only", " \n\t \n", refused},
      {"a bare word", "Running", refused},
      {"a quoted string", "\"Running\"", refused},
      {"a number", "42", refused},
      {"true", "true", refused},
      {"an OpenStep dictionary", "{ Running = 1; Phase = \"Copying\"; }", refused},
      {"an OpenStep array", "(1, 2)", refused},
      {"a strings file", "\"Running\" = \"1\";\n", refused},
      {"the binary magic alone", "bplist00", refused},
      {"the binary magic and a line", "bplist00\n", refused},
      {"UTF-16 text", "\xFF\xFE<\0p\0l\0i\0s\0t\0>\0<\0/\0p\0l\0i\0s\0t\0>\0"s, refused},
      {"UTF-16 text without a mark", "<\0p\0l\0i\0s\0t\0>\0<\0s\0t\0r\0i\0n\0g\0/\0>\0<\0/\0p\0l\0i\0s\0t\0>\0"s,
       refused},
      {"an XML list after spaces", "\n  " + plistDocument("<string>x</string>"), text("x")},

      // Integers: decimal digits in the signed 64-bit range, nothing else.
      {"the largest integer", plistDocument("<integer>9223372036854775807</integer>"), integer(INT64_MAX)},
      {"the smallest integer", plistDocument("<integer>-9223372036854775808</integer>"), integer(INT64_MIN)},
      {"an integer with a plus sign", plistDocument("<integer>+7</integer>"), integer(7)},
      {"zero", plistDocument("<integer>0</integer>"), integer(0)},
      {"letters as an integer", plistDocument("<integer>abc</integer>"), refused},
      {"an exponent in an integer", plistDocument("<integer>1e3</integer>"), refused},
      {"a fraction in an integer", plistDocument("<integer>1.5</integer>"), refused},
      {"2^63", plistDocument("<integer>9223372036854775808</integer>"), refused},
      {"2^64", plistDocument("<integer>18446744073709551616</integer>"), refused},
      {"2^64 - 1", plistDocument("<integer>18446744073709551615</integer>"), refused},
      {"-2^63 - 1", plistDocument("<integer>-9223372036854775809</integer>"), refused},
      {"a leading zero", plistDocument("<integer>010</integer>"), refused},
      {"hexadecimal", plistDocument("<integer>0x10</integer>"), refused},
      {"a space before an integer", plistDocument("<integer> 5</integer>"), refused},
      {"an empty integer", plistDocument("<integer></integer>"), refused},
      {"a sign alone", plistDocument("<integer>-</integer>"), refused},

      // Reals: decimal notation, or the names of infinity.
      {"a real with an exponent", plistDocument("<real>1e3</real>"), real(1000)},
      {"a negative fraction", plistDocument("<real>-0.5</real>"), real(-0.5)},
      {"a whole real", plistDocument("<real>3</real>"), real(3)},
      {"infinity", plistDocument("<real>-infinity</real>"), real(-std::numeric_limits<double>::infinity())},
      {"letters as a real", plistDocument("<real>abc</real>"), refused},
      {"a real with junk after it", plistDocument("<real>1.5x</real>"), refused},
      {"an empty real", plistDocument("<real></real>"), refused},

      // Text: UTF-8, or Latin-1 when the list says so.
      {"UTF-8 text", plistDocument("<string>caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x93\x80</string>"),
       text("caf\u00e9 \u2014 \U0001F4C0")},
      {"a Latin-1 byte in UTF-8", plistDocument("<string>caf\xE9</string>"), refused},
      {"a UTF-8 surrogate", plistDocument("<string>\xED\xA0\x80</string>"), refused},
      {"an overlong slash", plistDocument("<string>\xC0\xAF</string>"), refused},
      {"a surrogate by reference", plistDocument("<string>a&#xD800;</string>"), refused},
      {"a character by reference", plistDocument("<string>caf&#xE9;&#233;</string>"), text("caf\u00e9\u00e9")},
      {"a key in an array", plistDocument("<array><key>a</key></array>"), refused},
      {"a key alone", plistDocument("<key>a</key>"), refused},
      {"a key in a dictionary in an array",
       plistDocument("<array><dict><key>a</key><true/></dict><key>b</key></array>"), refused},
      {"a key without a value", plistDocument("<dict><key>a</key></dict>"), refused},
      {"a value without a key", plistDocument("<dict><key>a</key><true/><false/></dict>"), refused},
      {"a key after a key", plistDocument("<dict><key>a</key><key>b</key><true/></dict>"), refused},
      {"a key whose value is an empty dictionary",
       plistDocument("<dict><key>a</key><dict/><key>b</key><dict></dict></dict>"),
       PropertyList(PropertyList::Dictionary{{"a", PropertyList(PropertyList::Dictionary{})},
                                             {"b", PropertyList(PropertyList::Dictionary{})}})},
      {"a byte that is not UTF-8 in a key", plistDocument("<dict><key>caf\xE9</key><string>x</string></dict>"),
       refused},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + plistDocument("<string>caf\xC3\xA9</string>"), text("caf\u00e9")},
      {"declared Latin-1", declaredXml("ISO-8859-1", "caf\xE9 \xA9"), text("caf\u00e9 \u00a9")},
      {"declared Latin-1 in lower case",
       declaredXml("iso-8859-1",
                   "\xFC"
                   "ber"),
       text("\u00fcber")},
      {"declared ASCII", declaredXml("US-ASCII", "plain"), text("plain")},
      {"a Latin-1 byte in declared ASCII", declaredXml("US-ASCII", "caf\xE9"), refused},
      {"a byte-order mark and declared Latin-1", "\xEF\xBB\xBF" + declaredXml("ISO-8859-1", "caf\xE9"), refused},
      {"an encoding that neither reads alike", declaredXml("Shift_JIS", "x"), refused},

      // Binary lists: what a dictionary, a number or a text cannot be.
      {"a key twice in XML",
       plistDocument("<dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer></dict>"),
       PropertyList(PropertyList::Dictionary{{"a", PropertyList(std::int64_t{2})}})},
      {"a binary dictionary", binaryDictionary({{ascii, one}}),
       PropertyList(PropertyList::Dictionary{{"a", PropertyList(std::int64_t{1})}})},
      {"a key twice", binaryDictionary({{ascii, one}, {ascii, "\x10\x02"}}), refused},
      {"a key twice, once as UTF-16", binaryDictionary({{ascii, one}, {utf16, "\x10\x02"}}), refused},
      {"an integer as a key", binaryDictionary({{one, ascii}}), refused},
      {"a set", binaryList({"\xC1"s + bigEndian32(1), one}), refused},
      {"a null object", binaryList({"\x00"s}), refused},
      {"a null object in an array", binaryList({arrayOf({1}), "\x00"s}), refused},
      {"a binary -1", binaryList({"\x13"s + std::string(8, '\xFF')}), integer(-1)},
      {"a two-byte integer", binaryList({"\x11\xFF\xFF"s}), integer(65535)},
      {"three-byte offsets", binaryList({arrayOf({1}), "\x10\x07"s}, 3),
       PropertyList(PropertyList::Array{PropertyList(std::int64_t{7})})},
      {"seven-byte offsets", binaryList({arrayOf({1}), "\x10\x07"s}, 7),
       PropertyList(PropertyList::Array{PropertyList(std::int64_t{7})})},
      {"a sixteen-byte integer", binaryList({"\x14"s + std::string(15, '\0') + "\x05"}), integer(5)},
      {"a sixteen-byte 2^63", binaryList({"\x14"s + std::string(8, '\0') + "\x80" + std::string(7, '\0')}), refused},
      {"a sixteen-byte -1", binaryList({"\x14"s + std::string(16, '\xFF')}), refused},
      {"a sixteen-byte 2^64", binaryList({"\x14"s + std::string(7, '\0') + "\x01" + std::string(8, '\0')}), refused},
      {"a Latin-1 byte in ASCII text",
       binaryList({"\x54"
                   "caf\xE9"s}),
       refused},
      {"a lone UTF-16 surrogate", binaryList({"\x61\xD8\x00"s}), refused},
      {"a UTF-16 pair", binaryList({"\x62\xD8\x3D\xDC\xC0"s}), text("\U0001F4C0")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto list = parsePropertyList(c.bytes);
    // No check in this loop stops it, so a single run reports each row that differs. The value is
    // dereferenced only in the branch where the list was read.
    if (!c.expected) {
      EXPECT_FALSE(list.has_value()) << "read as a value";
    } else if (list) {
      EXPECT_EQ(*list, *c.expected);
    } else {
      ADD_FAILURE() << "refused: " << list.error().description;
    }
    // Applies to a row that was refused against expectation too, so a wrong wording shows up
    // beside the failure above.
    if (!list) {
      EXPECT_EQ(list.error().description, kNotAPropertyList);
    }
  }
}

// A binary property list holding one date, `seconds` after 2001-01-01.
std::string binaryDate(double seconds) {
  // The binary form stores a date as the bits of a double, high byte first, after the marker 0x33.
  // One second after the reference date gives 3F F0 and six zero bytes.
  const auto bits = std::bit_cast<std::uint64_t>(seconds);
  std::string object = "\x33";
  for (int shift = 56; shift >= 0; shift -= 8) object += static_cast<char>(bits >> shift);
  return binaryList({object});
}

// libplist hands dates out as 32-bit seconds and microseconds: 2069-01-20
// and 2080 came back as 1901 or so, 1900 likewise, and half a second before
// 2001 came back half a second after it. Every date that the two forms hold
// in years 0001 to 9999 is now read to the microsecond; the XML form holds
// whole seconds only, and any other text makes the list unreadable, as on
// the platform.
TEST(PropertyList, DatesAreReadRightInBothFormsOrRefused) {
  constexpr double kReferenceDate = 978307200;  // 2001-01-01T00:00:00Z
  // 2147558400 is the first midnight beyond the largest signed 32-bit number, 2147483647. The
  // fractions lie before the reference date because a negative time is where splitting into
  // seconds and a remainder can go wrong: -1.5 must come out as 23:59:58.5 on the last day of
  // 2000.
  const struct {
    const char* name;
    double seconds;   // since 2001-01-01, as the binary form holds it
    const char* xml;  // the XML form's text, or nullptr when it cannot hold the date
  } readable[] = {
      {"1900-01-01", -3187296000, "1900-01-01T00:00:00Z"},
      {"half a second before 2001", -0.5, nullptr},
      {"a second and a half before 2001", -1.5, nullptr},
      {"2069-01-20, past 32-bit seconds", 2147558400, "2069-01-20T00:00:00Z"},
      {"2080-01-01", 2492985600, "2080-01-01T00:00:00Z"},
      {"the first day of year 1", -63113904000, "0001-01-01T00:00:00Z"},
      {"the last second of year 9999", 252423993599, "9999-12-31T23:59:59Z"},
      {"a leap day", -26524800, "2000-02-29T00:00:00Z"},
  };
  for (const auto& c : readable) {
    SCOPED_TRACE(c.name);
    // Instant counts from 1970 and the binary form from 2001, so the two are added: -0.5 becomes
    // 978307199.5.
    const PropertyList expected(Instant::fromUnixSeconds(kReferenceDate + c.seconds));
    const auto binary = parsePropertyList(binaryDate(c.seconds));
    ASSERT_TRUE(binary.has_value()) << binary.error().description;
    EXPECT_EQ(*binary, expected);
    if (c.xml == nullptr) continue;
    // Checks the row itself before the XML reader is involved: the number and the text must name
    // the same instant.
    EXPECT_EQ(expected, PropertyList(*parseIso8601(c.xml)));
    const auto xml = parsePropertyList(plistDocument(std::string("<date>") + c.xml + "</date>"));
    ASSERT_TRUE(xml.has_value()) << xml.error().description;
    EXPECT_EQ(*xml, expected);
  }

  // Beyond what an instant of years 0001 to 9999 can be: not a date.
  const double beyond[] = {252423993600, -63113904001, 1e300, -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  // The first two values are each one second outside the ends that the table above still reads.
  for (const double seconds : beyond) {
    SCOPED_TRACE(seconds);
    const auto binary = parsePropertyList(binaryDate(seconds));
    // Here the two forms part: a binary date out of range leaves the list readable and becomes a
    // value that is no Instant, while an XML date out of range, below, refuses the whole list.
    ASSERT_TRUE(binary.has_value()) << binary.error().description;
    EXPECT_EQ(binary->as<Instant>(), nullptr);
  }

  // The date element is narrower than parseIso8601, which also takes numeric offsets: here only Z
  // will do. 1900 was no leap year, since a century year must divide by 400. In the last row the
  // first date is good and the second lacks its time, which is enough to lose the whole
  // dictionary.
  const char* const unreadable[] = {
      "<date>2000-12-31T23:59:59.5Z</date>",
      "<date>2001-01-01T00:00:00</date>",
      "<date>2001-01-01T00:00:00+01:00</date>",
      "<date> 2001-01-01T00:00:00Z</date>",
      "<date>10000-01-01T00:00:00Z</date>",
      "<date>-0001-01-01T00:00:00Z</date>",
      "<date>0000-12-31T00:00:00Z</date>",
      "<date>2001-02-29T00:00:00Z</date>",
      "<date>1900-02-29T00:00:00Z</date>",
      "<date>2001-01-01T24:00:00Z</date>",
      "<date>2001-01-01T00:00:60Z</date>",
      "<date>2001-1-01T00:00:00Z</date>",
      "<date>garbage</date>",
      "<date></date>",
      "<date/>",
      "<array><date>2001-01-01T00:00:00Z</array>",
      "<dict><key>a</key><date>2069-01-20T00:00:00Z</date><key>b</key><date>2069-01-20</date></dict>",
  };
  for (const char* value : unreadable) {
    SCOPED_TRACE(value);
    const auto list = parsePropertyList(plistDocument(value));
    ASSERT_FALSE(list.has_value());
    EXPECT_EQ(list.error().description, kNotAPropertyList);
  }
  // A date tag's text inside a comment or a text is no date.
  EXPECT_TRUE(parsePropertyList(plistDocument("<!-- <date>junk</date> --><string>&lt;date>junk</string>")));
}

// A platform tree as the walk sees it: each node a finished value or a
// container of other nodes, which may be shared.
struct FakeNode {
  // When this is set the container is ignored, so a node that should act as a container must leave
  // it empty.
  std::optional<PropertyList> value;
  // Filled below in three parts: a flag that is true for a dictionary, the keys, and the children.
  // Keys and children match by position, and arrays have no keys. The children are plain pointers
  // that own nothing, so the nodes must outlive the walk.
  PropertyListContainer container;
};

// The callback through which buildPropertyList looks into a node. The node is an untyped pointer,
// so the cast holds only for trees made of FakeNode. A finished value ends that branch; a
// container hands the walk the children to fetch next.
PropertyListNodeContent fetchFake(PropertyListNode node) {
  const auto* fake = static_cast<const FakeNode*>(node);
  if (fake->value) return *fake->value;
  return fake->container;
}

// A chain of `depth` arrays, each holding the next, around `true`. A deque
// keeps the nodes where they are as it grows.
const FakeNode* chainOfArrays(std::deque<FakeNode>& nodes, std::size_t depth) {
  // Built from the inside out, so the pointer returned is the outermost array, or the value itself
  // at depth 0. The deque owns the nodes, and clearing it invalidates the pointer.
  const FakeNode* inner = &nodes.emplace_back(FakeNode{PropertyList(true), {}});
  for (std::size_t level = 0; level < depth; ++level) {
    inner = &nodes.emplace_back(FakeNode{std::nullopt, {false, {}, {inner}}});
  }
  return inner;
}

TEST(PropertyListTree, BuildsNestedContainersInTheirOrderWithTheLastOfRepeatedKeys) {
  using namespace std::string_literals;
  const FakeNode one{PropertyList(std::int64_t{1}), {}};
  const FakeNode two{PropertyList("two"s), {}};
  const FakeNode three{PropertyList(3.0), {}};
  const FakeNode inner{std::nullopt, {false, {}, {&two, &one}}};
  // By position this reads b = 1, a = the inner array, b = 3.0. The later b replaces the earlier
  // one, so the 1 survives only inside the array, where the same node is used again.
  const FakeNode root{std::nullopt, {true, {"b", "a", "b"}, {&one, &inner, &three}}};
  const auto built = buildPropertyList(&root, fetchFake, 100);
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(*built, PropertyList(PropertyList::Dictionary{
                        {"a", PropertyList(PropertyList::Array{PropertyList("two"s), PropertyList(std::int64_t{1})})},
                        {"b", PropertyList(3.0)}}));
  // The root need not be a container. A lone value counts as one, which a limit of 1 still allows.
  EXPECT_EQ(buildPropertyList(&two, fetchFake, 1), PropertyList("two"s));
}

// As fetchFake, but a node holding `false` is one that the platform's
// reader makes no value of (an integer beyond 64 bits, a text that is not
// text).
PropertyListNodeContent fetchRefusingFalse(PropertyListNode node) {
  // A container node has no value, and an empty optional never equals a PropertyList, so
  // containers pass on to fetchFake and only a node that holds false is refused.
  if (static_cast<const FakeNode*>(node)->value == PropertyList(false)) return PropertyListRefusal{};
  return fetchFake(node);
}

TEST(PropertyListTree, ANodeThatIsNoValueRefusesTheWholeTree) {
  const FakeNode yes{PropertyList(true), {}};
  const FakeNode no{PropertyList(false), {}};
  const FakeNode inner{std::nullopt, {false, {}, {&yes, &no}}};
  const FakeNode root{std::nullopt, {true, {"a"}, {&inner}}};
  // The refused node lies two levels down beside a good one. The result is empty, not an array
  // with the bad element left out.
  EXPECT_EQ(buildPropertyList(&root, fetchRefusingFalse, 100), std::nullopt);
  // The root itself can be the refused node, before any container has been opened.
  EXPECT_EQ(buildPropertyList(&no, fetchRefusingFalse, 100), std::nullopt);
  const FakeNode fine{std::nullopt, {false, {}, {&yes}}};
  EXPECT_EQ(buildPropertyList(&fine, fetchRefusingFalse, 100), PropertyList(PropertyList::Array{PropertyList(true)}));
}

// The walk keeps its open containers on a stack of its own: a tree nested far
// deeper than the process's stack could recurse is refused past the limit,
// whatever the platform's reader let through.
TEST(PropertyListTree, NestingBeyondTheLimitIsRefusedWithoutRecursion) {
  std::deque<FakeNode> nodes;
  PropertyList innermost(true);
  for (std::size_t level = 0; level < kMaxPropertyListNesting; ++level) {
    innermost = PropertyList(PropertyList::Array{innermost});
  }
  // The last argument limits the number of values, not the depth. It is set far above what the
  // chains hold (100 001 values in the longest, against 10 000 000), so nesting is the only ground
  // for refusal below.
  EXPECT_EQ(buildPropertyList(chainOfArrays(nodes, kMaxPropertyListNesting), fetchFake, 1'000'000), innermost);
  for (const std::size_t depth : {kMaxPropertyListNesting + 1, std::size_t{100'000}}) {
    SCOPED_TRACE(depth);
    // Frees the previous chain. Nothing points into it any more, because its result was compared
    // within the same statement.
    nodes.clear();
    EXPECT_EQ(buildPropertyList(chainOfArrays(nodes, depth), fetchFake, 10'000'000), std::nullopt);
  }
}

TEST(PropertyListTree, SharedContainersCountOncePerReferenceAgainstTheLimit) {
  // Each array holds the next one twice: 2^41 - 1 values from 41 nodes.
  std::deque<FakeNode> nodes;
  const FakeNode* inner = &nodes.emplace_back(FakeNode{PropertyList(true), {}});
  for (int level = 0; level < 40; ++level) {
    inner = &nodes.emplace_back(FakeNode{std::nullopt, {false, {}, {inner, inner}}});
  }
  // The walk has to give up while it is counting. If it compared the total only at the end, it
  // would first visit about 2.2 trillion values.
  EXPECT_EQ(buildPropertyList(inner, fetchFake, 10'000), std::nullopt);

  // Three levels make 15 values: within a limit of 15, beyond one of 14.
  nodes.clear();
  inner = &nodes.emplace_back(FakeNode{PropertyList(true), {}});
  for (int level = 0; level < 3; ++level) {
    inner = &nodes.emplace_back(FakeNode{std::nullopt, {false, {}, {inner, inner}}});
  }
  // The count is 1 + 2 + 4 arrays and 8 times true, from only four nodes. Containers count as well
  // as plain values, and a total equal to the limit is still allowed.
  EXPECT_TRUE(buildPropertyList(inner, fetchFake, 15).has_value());
  EXPECT_EQ(buildPropertyList(inner, fetchFake, 14), std::nullopt);
}

// Both forms hold a date as seconds since 2001-01-01T00:00:00Z, and both
// platforms' readers hand them over as such.
TEST(PropertyListTree, DatesCountFrom2001AndOnlyWithinYears1To9999) {
  // Both ends of the range appear with the second just beyond them. Not-a-number needs its own row
  // because each comparison with it is false, so a test for too small or too large would let it
  // through.
  const struct {
    const char* name;
    double seconds;
    const char* instant;  // nullptr: no date
  } cases[] = {
      {"the reference date", 0, "2001-01-01T00:00:00Z"},
      {"a day before it", -86400, "2000-12-31T00:00:00Z"},
      {"the first second of year 1", -63113904000, "0001-01-01T00:00:00Z"},
      {"the last second of year 9999", 252423993599, "9999-12-31T23:59:59Z"},
      {"a second before year 1", -63113904001, nullptr},
      {"year 10000", 252423993600, nullptr},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), nullptr},
      {"infinity", std::numeric_limits<double>::infinity(), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PropertyList date = propertyListDate(c.seconds);
    if (c.instant == nullptr) {
      // An empty Data value stands for a date that cannot be held. The function returns a
      // PropertyList in any case, so a caller that needs a date must check the kind.
      EXPECT_EQ(date, PropertyList(PropertyList::Data{}));
    } else {
      EXPECT_EQ(date, PropertyList(*parseIso8601(c.instant)));
    }
  }
  // The reference date is 978307200 in Unix seconds, so half a second before it ends in 199.5.
  // Going through whole seconds would lose that half.
  EXPECT_EQ(propertyListDate(-0.5), PropertyList(Instant::fromUnixSeconds(978307199.5)));
}

}  // namespace
}  // namespace quillon
