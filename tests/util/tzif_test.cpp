#include "util/tzif.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/scoped_environment.h"
#include "util/civil_date.h"
#include "util/iso8601.h"
#include "util/zone_offsets.h"

namespace quillon {
namespace {

std::int64_t at(const char* text) { return static_cast<std::int64_t>(parseIso8601(text).value().unixSeconds()); }

// The parts of a TZif file, written as zic writes them (version 2 and on: a
// minimal 32-bit block, then the 64-bit data and the footer). Each count can
// be made to lie.
struct TzifParts {
  char version = '2';
  struct Type {
    std::int32_t offset;
    std::uint8_t isDaylight;
    std::uint8_t abbreviation;
  };
  std::vector<std::int64_t> times;
  std::vector<std::uint8_t> typeOfTime;
  std::vector<Type> types;
  std::string abbreviations{"LMT\0CET\0CEST\0", 13};
  std::uint32_t leapCount = 0;
  std::string footer = "\nCET-1CEST,M3.5.0,M10.5.0/3\n";
  std::optional<std::uint32_t> typeCount;  // the header's, when it lies
  std::optional<std::uint32_t> utIndicators;
};

// `bytes` may exceed eight (a leap-second record is a time and a count in
// one run of bytes): the bytes above the value's eight are zero.
void putBigEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
    out += static_cast<char>(shift < 64 ? value >> shift & 0xff : 0);
  }
}

void putHeader(std::string& out, char version, std::uint32_t ut, std::uint32_t std, std::uint32_t leap,
               std::uint32_t times, std::uint32_t types, std::uint32_t chars) {
  out += "TZif";
  out += version;
  out += std::string(15, '\0');
  for (const std::uint32_t count : {ut, std, leap, times, types, chars}) putBigEndian(out, count, 4);
}

std::string tzif(const TzifParts& parts) {
  std::string out;
  const int timeSize = parts.version == '\0' ? 4 : 8;
  if (parts.version != '\0') {
    putHeader(out, parts.version, 0, 0, 0, 0, 1, 1);
    out += std::string(7, '\0');
  }
  const auto types = static_cast<std::uint32_t>(parts.types.size());
  putHeader(out, parts.version, parts.utIndicators.value_or(types), types, parts.leapCount,
            static_cast<std::uint32_t>(parts.times.size()), parts.typeCount.value_or(types),
            static_cast<std::uint32_t>(parts.abbreviations.size()));
  for (const std::int64_t time : parts.times) putBigEndian(out, static_cast<std::uint64_t>(time), timeSize);
  for (const std::uint8_t type : parts.typeOfTime) out += static_cast<char>(type);
  for (const auto& type : parts.types) {
    putBigEndian(out, static_cast<std::uint32_t>(type.offset), 4);
    out += static_cast<char>(type.isDaylight);
    out += static_cast<char>(type.abbreviation);
  }
  out += parts.abbreviations;
  for (std::uint32_t i = 0; i < parts.leapCount; ++i) putBigEndian(out, 0, timeSize + 4);
  out += std::string(types * 2, '\0');
  if (parts.version != '\0') out += parts.footer;
  return out;
}

// Berlin from 1893 to 2023 in three transitions: local mean time, then CET
// and CEST, then the footer's rule.
TzifParts berlin() {
  TzifParts parts;
  parts.times = {-2422054408, at("2023-03-26T01:00:00Z"), at("2023-10-29T01:00:00Z")};
  parts.typeOfTime = {1, 2, 1};
  parts.types = {{3208, 0, 0}, {3600, 0, 4}, {7200, 1, 8}};
  return parts;
}

TEST(Tzif, ReadsTheHistoryAndTheFootersRuleAfterIt) {
  const auto history = readTzif(tzif(berlin()));
  ASSERT_TRUE(history) << history.error().description;
  const struct {
    const char* at;
    std::int64_t offset;
  } cases[] = {
      {"1850-01-01T00:00:00Z", 3208},  // before the first transition: type 0
      {"1900-01-01T00:00:00Z", 3600}, {"2023-03-26T00:59:59Z", 3600}, {"2023-03-26T01:00:00Z", 7200},
      {"2023-10-29T00:59:59Z", 7200}, {"2023-10-29T01:00:00Z", 3600}, {"2024-07-01T00:00:00Z", 7200},
      {"2040-03-25T00:59:59Z", 3600}, {"2040-03-25T01:00:00Z", 7200}, {"2040-10-28T01:00:00Z", 3600},
      {"9999-07-01T00:00:00Z", 7200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_EQ(historyOffset(*history, at(c.at)), c.offset);
  }
}

TEST(Tzif, ReadsVersionOneFilesAndEmptyFootersByTheirLastOffset) {
  TzifParts v1 = berlin();
  v1.version = '\0';
  v1.times[0] = -2147483648;
  auto history = readTzif(tzif(v1));
  ASSERT_TRUE(history) << history.error().description;
  EXPECT_FALSE(history->after);
  EXPECT_EQ(historyOffset(*history, at("2040-07-01T00:00:00Z")), 3600);

  TzifParts empty = berlin();
  empty.footer = "\n\n";
  history = readTzif(tzif(empty));
  ASSERT_TRUE(history) << history.error().description;
  EXPECT_EQ(historyOffset(*history, at("2040-07-01T00:00:00Z")), 3600);

  // No transition at all: the footer holds everywhere.
  TzifParts rule = berlin();
  rule.times.clear();
  rule.typeOfTime.clear();
  for (const char version : {'2', '3', '4'}) {
    rule.version = version;
    history = readTzif(tzif(rule));
    ASSERT_TRUE(history) << history.error().description;
    EXPECT_EQ(historyOffset(*history, at("1950-07-01T00:00:00Z")), 7200);
  }
}

TEST(Tzif, RefusesBytesThatAreNotAWellFormedFileAndSaysWhy) {
  const auto changed = [](auto change) {
    TzifParts parts = berlin();
    change(parts);
    return tzif(parts);
  };
  std::string wrongMagic = tzif(berlin());
  wrongMagic[3] = 'g';
  std::string wrongSecondMagic = tzif(berlin());
  wrongSecondMagic[44 + 7] = 'X';
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"nothing", "", "cut short in its first header (0 bytes)"},
      {"another magic", wrongMagic, "no TZif magic at the start of its first header"},
      {"another magic in the second header", wrongSecondMagic, "no TZif magic at the start of its second header"},
      {"version 5", changed([](TzifParts& p) { p.version = '5'; }), "version 53 is none of 1, 2, 3 and 4"},
      {"no type", changed([](TzifParts& p) {
         p.types.clear();
         p.times.clear();
         p.typeOfTime.clear();
       }),
       "no local time type"},
      {"no abbreviation", changed([](TzifParts& p) { p.abbreviations.clear(); }), "no zone abbreviations"},
      {"indicators for other types", changed([](TzifParts& p) { p.utIndicators = 2; }),
       "its counts of indicators and of local time types differ"},
      {"leap seconds", changed([](TzifParts& p) { p.leapCount = 2; }),
       "it counts leap seconds, which POSIX time does not"},
      {"more types than written", changed([](TzifParts& p) { p.typeCount = 200; }),
       "its counts of indicators and of local time types differ"},
      {"cut in its data", tzif(berlin()).substr(0, 120), "cut short: its header announces 64 bytes of data, 25 follow"},
      {"a transition of no type", changed([](TzifParts& p) { p.typeOfTime[1] = 3; }),
       "transition 1 is of no local time type"},
      {"transitions out of order", changed([](TzifParts& p) { p.times[2] = p.times[1]; }),
       "transition 2 is not later than the one before"},
      {"an offset of a day", changed([](TzifParts& p) { p.types[2].offset = 86400; }),
       "local time type 2 is 86400 s from UTC, a day or more"},
      {"an abbreviation past their end", changed([](TzifParts& p) { p.types[1].abbreviation = 13; }),
       "local time type 1 names an abbreviation past their end"},
      {"no footer", changed([](TzifParts& p) { p.footer.clear(); }), "no footer between two line feeds after its data"},
      {"an open footer", changed([](TzifParts& p) { p.footer = "\nCET-1"; }),
       "no footer between two line feeds after its data"},
      {"a footer that is no TZ string", changed([](TzifParts& p) { p.footer = "\nEurope/Berlin\n"; }),
       "its footer \"Europe/Berlin\" is not a TZ string"},
      {"bytes after the footer", changed([](TzifParts& p) { p.footer += "more"; }), "bytes follow its footer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto history = readTzif(c.bytes);
    ASSERT_FALSE(history);
    EXPECT_EQ(history.error().description, c.reason);
  }

  // Cut anywhere, a file fails: no prefix of it reads as a shorter history.
  const std::string whole = tzif(berlin());
  for (std::size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(readTzif(whole.substr(0, length)));
  }
}

TEST(PosixZoneRule, ReadsTheFormsOfTzdataFootersAndRefusesOthers) {
  using Kind = PosixZoneRule::Change::Kind;
  const auto rule = readPosixZoneRule("<-02>2<-01>,M3.5.0/-1,M10.5.0/0");
  ASSERT_TRUE(rule);
  EXPECT_EQ(*rule,
            (PosixZoneRule{.standardOffset = -7200,
                           .daylight = PosixZoneRule::Daylight{
                               .offset = -3600,
                               .start = {.kind = Kind::monthWeekDay, .day = 0, .month = 3, .week = 5, .time = -3600},
                               .end = {.kind = Kind::monthWeekDay, .day = 0, .month = 10, .week = 5, .time = 0}}}));
  EXPECT_EQ(readPosixZoneRule("<+0530>-5:30"), (PosixZoneRule{.standardOffset = 19800, .daylight = std::nullopt}));
  EXPECT_EQ(readPosixZoneRule("EST5EDT,0/0,J365/25")->daylight->end.time, 25 * 3600);

  for (const char* text : {"", "E5", "EST", "EST5EDT", "EST5EDT,M3.2.0", "EST5EDT,M13.2.0,M11.1.0",
                           "EST5EDT,M3.6.0,M11.1.0", "EST5EDT,M3.2.7,M11.1.0", "EST5EDT,J0,J365", "EST5EDT,366,1",
                           "EST5EDT,M3.2.0/168,M11.1.0", "EST25", "<EST5", "EST5:60", "EST5 ", "Europe/Berlin"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(readPosixZoneRule(text));
  }
}

// RFC 8536's summer time of all year: it ends at 25:00 on 31 December, the
// hour the next one starts. glibc reckons each year's changes from the year
// in UTC and so puts five hours of standard time at each new year.
TEST(PosixZoneRule, KeepsASummerTimeOfAllYearAcrossTheNewYear) {
  const auto rule = readPosixZoneRule("EST5EDT,0/0,J365/25");
  ASSERT_TRUE(rule);
  for (const char* instant : {"2027-07-01T12:00:00Z", "2027-12-31T23:00:00Z", "2028-01-01T04:59:59Z",
                              "2028-01-01T05:00:00Z", "2028-03-01T12:00:00Z", "2028-12-31T23:59:59Z"}) {
    SCOPED_TRACE(instant);
    EXPECT_EQ(ruleOffset(*rule, at(instant)), -4 * 3600);
  }
}

// The C library reads the same TZ strings when TZ holds one: hour by hour
// through three years, the rule and the C library agree, for every kind of
// day and time a footer can state.
TEST(PosixZoneRule, GivesTheOffsetsTheCLibraryGivesForTheSameString) {
  for (const char* text : {
           "CET-1CEST,M3.5.0,M10.5.0/3",
           "<-02>2<-01>,M3.5.0/-1,M10.5.0/0",               // Nuuk: changes at a negative hour
           "AEST-10AEDT,M10.1.0,M4.1.0/3",                  // southern: summer across the new year
           "IST-1GMT0,M10.5.0,M3.5.0/1",                    // Dublin: "summer" time is the winter's
           "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",          // Lord Howe: half an hour
           "XXX3YYY,J60/2,J300/2",                          // Julian days, 29 February not counted
           "XXX3YYY,59/2,299/2",                            // zero-based days, 29 February counted
           "EET-2EEST,M4.5.5/0,M10.5.4/24",                 // Cairo: the last Friday's midnight
           "<+1345>-13:45<+1445>,M9.5.0/2:45,M4.1.0/3:45",  // Chatham
           "WAT-1",
       }) {
    SCOPED_TRACE(text);
    const auto rule = readPosixZoneRule(text);
    ASSERT_TRUE(rule);
    const testing_support::ScopedEnvironment zone("TZ", text);
    const auto system = systemZoneOffsets();
    int differences = 0;
    for (std::int64_t second = at("2027-12-25T00:00:00Z"); second < at("2031-01-08T00:00:00Z") && differences < 3;
         second += 3 * 3600) {
      if (ruleOffset(*rule, second) != system->offset(second)) {
        ++differences;
        ADD_FAILURE() << "at " << second << ": " << ruleOffset(*rule, second) << " against "
                      << system->offset(second).value_or(-1);
      }
    }
  }
}

}  // namespace
}  // namespace quillon
