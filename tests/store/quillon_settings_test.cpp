/*
 * Holds the settings, a schedule plus a snapshot policy, to their JSON form and to the refusals
 * that reading gives. The first tests hand Json values straight to QuillonSettings::fromJson; the
 * HostileSettings tests start from text, so parseJson runs first and fromJson sees only what it
 * lets through. The error tells which stage refused: broken text gets one general message, while
 * well-formed text of the wrong shape gets a message that names the member. Reading judges type
 * and 64-bit range, so an hour of -1 or a weekday of -50000 is read as it stands.
 */
#include "store/quillon_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace quillon {
namespace {

// The four rows are the whole truth table of an "or": the agent is needed unless both parts are
// off.
TEST(QuillonSettings, NeedsTheAgentWhenEitherPartIsEnabled) {
  const struct {
    bool schedule;
    bool snapshots;
    bool needsAgent;
  } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "schedule " << c.schedule << ", snapshots " << c.snapshots);
    QuillonSettings settings;
    settings.schedule.isEnabled = c.schedule;
    settings.snapshots.isEnabled = c.snapshots;
    EXPECT_EQ(settings.needsAgent(), c.needsAgent);
  }
}

// The schedule gets a mode and two times and the policy a count, so a part lost on the way through
// JSON would make the read settings differ.
TEST(QuillonSettingsJson, RoundTripsAndComparesBothParts) {
  QuillonSettings settings;
  settings.schedule.mode = BackupSchedule::Mode::calendar;
  settings.schedule.times = {TimeOfDay{7, 5}, TimeOfDay{23, 59}};
  settings.snapshots.maxCount = 9;
  const auto read = QuillonSettings::fromJson(toJson(settings));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, settings);
  EXPECT_NE(*read, QuillonSettings());
  // The schedule stays equal here and a single policy member differs, so this inequality fails if
  // the comparison stops after the schedule.
  QuillonSettings otherPolicy = settings;
  otherPolicy.snapshots.minFreeGB = 51;
  EXPECT_NE(otherPolicy, settings);
}

// One bad part is enough to refuse everything: no row yields settings with the good part kept and
// the other set to its defaults.
TEST(QuillonSettingsJson, FailsAsAWholeWhenEitherPartFails) {
  const Json valid = toJson(QuillonSettings());
  // The messages keep three cases apart: a member that is absent, one that is present but null,
  // and one of the wrong type. The last row has no members at all, and the schedule is the one
  // named, so it is looked up before the snapshots.
  const struct {
    const char* name;
    Json value;
    const char* error;
  } cases[] = {
      {"only the schedule", Json{{"schedule", valid["schedule"]}}, "No value for the member \"snapshots\""},
      {"only the policy", Json{{"snapshots", valid["snapshots"]}}, "No value for the member \"schedule\""},
      {"policy lacks a member",
       [&] {
         // The lambdas run on the spot and edit a copy, because all rows share the one constant
         // valid document.
         Json value = valid;
         value["snapshots"].erase("minFreeGB");
         return value;
       }(),
       "No value for the member \"minFreeGB\""},
      {"schedule is null",
       [&] {
         Json value = valid;
         value["schedule"] = nullptr;
         return value;
       }(),
       "The member \"schedule\" is null"},
      {"policy is an array",
       [&] {
         Json value = valid;
         value["snapshots"] = Json::array();
         return value;
       }(),
       "Expected an object for \"snapshots\""},
      {"not an object", Json::array(), "Expected a member of an object for \"schedule\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = QuillonSettings::fromJson(c.value);
    // The test has to stop here if reading succeeded, since error() may not be called on a result
    // that holds a value.
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().description, c.error);
  }
  // A member the settings don't know is no error. The comparison holds only if the result has a
  // value and that value equals the defaults.
  Json extra = valid;
  extra["theme"] = "dark";
  EXPECT_EQ(QuillonSettings::fromJson(extra), QuillonSettings());
}


// Files that a person or a faulty program may leave behind. The reading rules
// decide; nothing crashes, hangs or overflows.
class HostileSettings : public ::testing::Test {
 protected:
  // The default settings as the companion application writes them, with one
  // integer member's literal replaced by `literal`, byte for byte.
  static std::string withLiteral(const std::function<void(Json&)>& mark, const std::string& literal) {
    // Going through text lets a test use number spellings that a Json value can't hold, such as
    // 1e400. The callback must store kMarkerValue in one member; that number's digits are then
    // swapped for the literal, so a maxCount of 271828182845 becomes 0.5 in the text.
    Json value = toJson(QuillonSettings());
    mark(value);
    std::string text = encodeCompact(value);
    // Just the first occurrence is replaced. If the callback stored no marker, find returns npos
    // and replace throws std::out_of_range, so such a mistake can't pass unnoticed.
    const std::size_t at = text.find(kMarker);
    text.replace(at, std::string(kMarker).size(), literal);
    return text;
  }
  static Expected<QuillonSettings> read(std::string_view text) {
    // A parser error is handed on unchanged, which lets the tests compare the messages of both
    // stages through one result type.
    const auto value = parseJson(text);
    if (!value) return std::unexpected(value.error());
    return QuillonSettings::fromJson(*value);
  }
  // The number and the string below must have the same digits, and no default value may contain
  // them, or withLiteral would replace the wrong text.
  static constexpr std::int64_t kMarkerValue = 271828182845;
  static constexpr const char* kMarker = "271828182845";
};

TEST_F(HostileSettings, EveryIntegerMemberTakesTheSixtyFourBitLimitsAndNothingBeyond) {
  using Field = std::function<std::int64_t(const QuillonSettings&)>;
  // In each row, mark writes and field reads the same member. The name also appears in the
  // expected error, which gives the bare member, "hour", and not its path.
  const struct {
    const char* name;
    std::function<void(Json&)> mark;
    Field field;
  } members[] = {
      {"intervalHours", [](Json& v) { v["schedule"]["intervalHours"] = kMarkerValue; },
       [](const QuillonSettings& s) { return s.schedule.intervalHours; }},
      {"idleMinutes", [](Json& v) { v["schedule"]["idleMinutes"] = kMarkerValue; },
       [](const QuillonSettings& s) { return s.schedule.idleMinutes; }},
      {"hour", [](Json& v) { v["schedule"]["times"][0]["hour"] = kMarkerValue; },
       [](const QuillonSettings& s) { return s.schedule.times.at(0).hour; }},
      {"minute", [](Json& v) { v["schedule"]["quietEnd"]["minute"] = kMarkerValue; },
       [](const QuillonSettings& s) { return s.schedule.quietEnd.minute; }},
      {"weekdays", [](Json& v) { v["schedule"]["weekdays"] = Json{kMarkerValue}; },
       [](const QuillonSettings& s) { return *s.schedule.weekdays.begin(); }},
      {"maxCount", [](Json& v) { v["snapshots"]["maxCount"] = kMarkerValue; },
       [](const QuillonSettings& s) { return s.snapshots.maxCount; }},
      {"maxAgeHours", [](Json& v) { v["snapshots"]["maxAgeHours"] = kMarkerValue; },
       [](const QuillonSettings& s) { return s.snapshots.maxAgeHours; }},
      {"minFreeGB", [](Json& v) { v["snapshots"]["minFreeGB"] = kMarkerValue; },
       [](const QuillonSettings& s) { return s.snapshots.minFreeGB; }},
  };
  // The third literal has a fraction part but is still a whole number: -2^63 is a power of two, so
  // a double holds it exactly. 2^63 - 1 has no such exact double, which is why its ".0" spelling
  // is among the rejected ones.
  const struct {
    const char* literal;
    std::int64_t value;
  } accepted[] = {{"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
                  {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
                  {"-9223372036854775808.0", std::numeric_limits<std::int64_t>::min()},
                  {"-1", -1},
                  {"-0", 0}};
  // The wording depends on the size. 2^63 and 2^64 - 1 fit an unsigned 64-bit integer and are
  // called out of range; 2^64 no longer fits and is called no integer. -2^63 - 1 would round to
  // -2^63 as a double, the value accepted above, so the reading can't rely on the rounded number
  // alone.
  const struct {
    const char* literal;
    const char* expected;
  } rejected[] = {{"9223372036854775808", "an integer within the 64-bit range"},
                  {"18446744073709551615", "an integer within the 64-bit range"},
                  {"18446744073709551616", "an integer"},
                  {"-9223372036854775809", "an integer"},
                  {"9223372036854775807.0", "an integer"},  // rounds to 2^63
                  {"1e300", "an integer"},
                  {"0.5", "an integer"}};
  for (const auto& member : members) {
    for (const auto& c : accepted) {
      SCOPED_TRACE(std::string(member.name) + " = " + c.literal);
      const auto settings = read(withLiteral(member.mark, c.literal));
      // The streamed text is evaluated only when the assertion fails, so error() is called only
      // when there is an error.
      ASSERT_TRUE(settings) << settings.error().description;
      EXPECT_EQ(member.field(*settings), c.value);
    }
    for (const auto& c : rejected) {
      SCOPED_TRACE(std::string(member.name) + " = " + c.literal);
      const auto settings = read(withLiteral(member.mark, c.literal));
      ASSERT_FALSE(settings);
      EXPECT_EQ(settings.error().description,
                "Expected " + std::string(c.expected) + " for \"" + member.name + "\"");
    }
    // A real number beyond the double range is no JSON number at all.
    const auto overflow = read(withLiteral(member.mark, "1e400"));
    // This literal fails in parseJson, before fromJson looks at any member, so the message is the
    // same for every row and has no member name.
    ASSERT_FALSE(overflow);
    EXPECT_EQ(overflow.error().description, "The data isn't valid JSON");
  }
}

// A hundred thousand keeps the suite fast under the sanitizers; a million
// behaves the same, only slower.
TEST_F(HostileSettings, AHundredThousandWeekdaysAndTimesReadInFull) {
  // The weekdays run from -50000 to 49999 without a repeat, so their count stays 100000 even in a
  // container that merges equal values.
  Json value = toJson(QuillonSettings());
  Json weekdays = Json::array();
  Json times = Json::array();
  for (std::int64_t i = 0; i < 100'000; ++i) {
    weekdays.push_back(i - 50'000);
    times.push_back(Json{{"hour", i % 24}, {"minute", -i}});
  }
  value["schedule"]["weekdays"] = std::move(weekdays);
  value["schedule"]["times"] = std::move(times);
  const auto settings = read(encodeCompact(value));
  ASSERT_TRUE(settings) << settings.error().description;
  EXPECT_EQ(settings->schedule.weekdays.size(), 100'000u);
  EXPECT_EQ(*settings->schedule.weekdays.begin(), -50'000);
  ASSERT_EQ(settings->schedule.times.size(), 100'000u);
  // The last round has i = 99999, which gives hour 99999 % 24 = 15 and minute -99999. Comparing
  // the last entry shows that the order of the list is kept up to its end.
  EXPECT_EQ(settings->schedule.times.back(), (TimeOfDay{99'999 % 24, -99'999}));
}

TEST_F(HostileSettings, DeepNestingIsReadWithoutExhaustingTheStack) {
  // A reader that calls itself once per level would need 100000 nested calls for these texts.
  // Arrays and objects are both built, since a parser may handle them on different paths.
  const std::string deepArray = std::string(100'000, '[') + std::string(100'000, ']');
  std::string deepObject;
  for (int i = 0; i < 100'000; ++i) deepObject += "{\"a\":";
  deepObject += "0" + std::string(100'000, '}');
  const std::string valid = encodeCompact(toJson(QuillonSettings()));
  // Cutting the outer braces leaves a bare member list that can follow another member. This relies
  // on encodeCompact writing nothing before the first brace or after the last.
  const std::string members = valid.substr(1, valid.size() - 2);
  // In the second row "schedule" appears twice, first with the deep array and then with the
  // default schedule from members. It is expected to read as the defaults, so the later duplicate
  // is the one that counts.
  const struct {
    const char* name;
    std::string text;
    std::optional<std::string> error;
  } cases[] = {
      {"whole file", deepArray, "Expected a member of an object for \"schedule\""},
      {"as the schedule", "{\"schedule\":" + deepArray + "," + members + "}", std::nullopt},
      {"as an unknown member", "{\"theme\":" + deepObject + "," + members + "}", std::nullopt},
      {"unclosed", std::string(100'000, '['), "The data isn't valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto settings = read(c.text);
    if (c.error) {
      ASSERT_FALSE(settings);
      EXPECT_EQ(settings.error().description, *c.error);
    } else {
      ASSERT_TRUE(settings) << settings.error().description;
      EXPECT_EQ(*settings, QuillonSettings());
    }
  }
}

TEST_F(HostileSettings, InvalidUtf8AnywhereFailsTheWholeFile) {
  const std::string valid = encodeCompact(toJson(QuillonSettings()));
  // The first row needs the default mode to be written as "interval"; the 10 skips those eight
  // letters and their two quotes. The other rows put a member in front by dropping the opening
  // brace with substr(1). The escaped surrogate is plain ASCII in the file and is refused for the
  // character it stands for.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"in the mode", valid.substr(0, valid.find("\"interval\"")) + "\"interv\xE1l\"" +
                          valid.substr(valid.find("\"interval\"") + 10)},
      {"in an unknown key", "{\"th\xFFme\":1," + valid.substr(1)},
      {"overlong slash", "{\"theme\":\"\xC0\xAF\"," + valid.substr(1)},
      {"encoded surrogate", "{\"theme\":\"\xED\xA0\x80\"," + valid.substr(1)},
      {"escaped lone surrogate", "{\"theme\":\"\\ud800\"," + valid.substr(1)},
      {"beyond U+10FFFF", "{\"theme\":\"\xF4\x90\x80\x80\"," + valid.substr(1)},
      {"truncated sequence", "{\"theme\":\"\xE2\x82\"," + valid.substr(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto settings = read(c.text);
    ASSERT_FALSE(settings);
    EXPECT_EQ(settings.error().description, "The data isn't valid JSON");
  }
  // The unchanged text reads, so the failures above come from the bytes put into it.
  EXPECT_TRUE(read(valid));
}

}  // namespace
}  // namespace quillon
