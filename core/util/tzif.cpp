#include "util/tzif.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <string>

#include "util/civil_date.h"

namespace quillon {

namespace {

// --- The TZ string of the footer -------------------------------------------

// Reads from the front of a string, each step taking what it recognises.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool done() const { return text_.empty(); }
  bool take(char c) {
    if (text_.empty() || text_.front() != c) return false;
    text_.remove_prefix(1);
    return true;
  }
  char peek() const { return text_.empty() ? '\0' : text_.front(); }

  // A whole number of 1 to `maxDigits` digits.
  std::optional<int> number(std::size_t maxDigits) {
    std::size_t length = 0;
    int value = 0;
    while (length < text_.size() && length < maxDigits && text_[length] >= '0' && text_[length] <= '9') {
      value = value * 10 + (text_[length] - '0');
      ++length;
    }
    if (length == 0) return std::nullopt;
    text_.remove_prefix(length);
    return value;
  }

  // A zone abbreviation: three or more letters, or, between angle
  // brackets, three or more letters, digits and signs.
  bool name() {
    std::size_t length = 0;
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (take('<')) {
      const auto isQuoted = [&](char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-'; };
      while (length < text_.size() && isQuoted(text_[length])) ++length;
      if (length < 3 || length >= text_.size() || text_[length] != '>') return false;
      text_.remove_prefix(length + 1);
      return true;
    }
    while (length < text_.size() && isLetter(text_[length])) ++length;
    if (length < 3) return false;
    text_.remove_prefix(length);
    return true;
  }

  // [+-]hh[:mm[:ss]] in seconds, hours up to `maxHours`.
  std::optional<std::int64_t> duration(int maxHours) {
    std::int64_t sign = 1;
    if (take('-')) {
      sign = -1;
    } else {
      take('+');
    }
    const auto hours = number(3);
    if (!hours || *hours > maxHours) return std::nullopt;
    std::int64_t seconds = std::int64_t{*hours} * 3600;
    for (const std::int64_t unit : {60, 1}) {
      if (!take(':')) break;
      const auto part = number(2);
      if (!part || *part > 59) return std::nullopt;
      seconds += *part * unit;
    }
    return sign * seconds;
  }

  // Jn, n or Mm.w.d, then optionally a slash and a time.
  std::optional<PosixZoneRule::Change> change() {
    using Kind = PosixZoneRule::Change::Kind;
    PosixZoneRule::Change result;
    if (take('J')) {
      const auto day = number(3);
      if (!day || *day < 1 || *day > 365) return std::nullopt;
      result.kind = Kind::julianNoLeap;
      result.day = *day;
    } else if (take('M')) {
      // -1 stands for a missing part, which every bound below refuses.
      const int month = number(2).value_or(-1);
      const int week = take('.') ? number(1).value_or(-1) : -1;
      const int day = take('.') ? number(1).value_or(-1) : -1;
      if (month < 1 || month > 12 || week < 1 || week > 5 || day < 0 || day > 6) return std::nullopt;
      result.kind = Kind::monthWeekDay;
      result.month = month;
      result.week = week;
      result.day = day;
    } else {
      const auto day = number(3);
      if (!day || *day > 365) return std::nullopt;
      result.kind = Kind::zeroBasedDay;
      result.day = *day;
    }
    if (take('/')) {
      // RFC 8536 widens POSIX's 0-24 hours to -167 to 167.
      const auto time = duration(167);
      if (!time) return std::nullopt;
      result.time = *time;
    }
    return result;
  }

 private:
  std::string_view text_;
};

// The first second of the day on which `change` falls in `year`, on the
// zone's own clock, in seconds since 1970-01-01T00:00 of that clock.
std::int64_t changeDay(const PosixZoneRule::Change& change, std::int64_t year) {
  using Kind = PosixZoneRule::Change::Kind;
  const std::int64_t january1 = daysFromCivil(year, 1, 1);
  switch (change.kind) {
    case Kind::julianNoLeap:
      return january1 + change.day - 1 + (isLeapYear(year) && change.day >= 60 ? 1 : 0);
    case Kind::zeroBasedDay:
      return january1 + change.day;
    case Kind::monthWeekDay:
      break;
  }
  const auto month = static_cast<unsigned>(change.month);
  const std::int64_t first = daysFromCivil(year, month, 1);
  // 1970-01-01 was a Thursday, weekday 4 counting Sunday as 0.
  const std::int64_t firstWeekday = ((first + 4) % 7 + 7) % 7;
  std::int64_t day = (change.day - firstWeekday + 7) % 7 + std::int64_t{change.week - 1} * 7;
  while (day >= daysInMonth(year, month)) day -= 7;
  return first + day;
}

// --- The binary part --------------------------------------------------------

constexpr std::size_t kHeaderSize = 44;

struct Header {
  char version;
  std::uint64_t isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt;

  std::uint64_t dataSize(std::uint64_t timeSize) const {
    return timecnt * timeSize + timecnt + typecnt * 6 + charcnt + leapcnt * (timeSize + 4) + isstdcnt + isutcnt;
  }
};

std::uint64_t bigEndian(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A signed big-endian number of 4 or 8 bytes.
std::int64_t signedBigEndian(std::string_view bytes, std::size_t at, std::size_t size) {
  const std::uint64_t value = bigEndian(bytes, at, size);
  if (size == 8) return static_cast<std::int64_t>(value);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

Expected<Header> readHeader(std::string_view bytes, std::size_t at, const char* which) {
  if (!std::string_view("TZif").starts_with(bytes.substr(std::min(at, bytes.size()), 4))) {
    return failure(std::string("no TZif magic at the start of its ") + which + " header");
  }
  if (bytes.size() < at + kHeaderSize) {
    return failure(std::string("cut short in its ") + which + " header (" + std::to_string(bytes.size()) + " bytes)");
  }
  Header header{};
  header.version = bytes[at + 4];
  if (header.version != '\0' && (header.version < '2' || header.version > '4')) {
    return failure("version " + std::to_string(static_cast<unsigned char>(header.version)) +
                   " is none of 1, 2, 3 and 4");
  }
  std::array<std::uint64_t*, 6> counts = {&header.isutcnt, &header.isstdcnt, &header.leapcnt,
                                          &header.timecnt, &header.typecnt,  &header.charcnt};
  for (std::size_t i = 0; i < counts.size(); ++i) *counts[i] = bigEndian(bytes, at + 20 + 4 * i, 4);
  return header;
}

// The data block after `header` at `at`, whose times take `timeSize` bytes.
Expected<ZoneHistory> readData(std::string_view bytes, std::size_t at, const Header& header, std::size_t timeSize) {
  if (header.typecnt == 0) return failure("no local time type");
  if (header.charcnt == 0) return failure("no zone abbreviations");
  if ((header.isutcnt != 0 && header.isutcnt != header.typecnt) ||
      (header.isstdcnt != 0 && header.isstdcnt != header.typecnt)) {
    return failure("its counts of indicators and of local time types differ");
  }
  if (header.leapcnt != 0) return failure("it counts leap seconds, which POSIX time does not");
  if (bytes.size() - at < header.dataSize(timeSize)) {
    return failure("cut short: its header announces " + std::to_string(header.dataSize(timeSize)) + " bytes of data, " +
                   std::to_string(bytes.size() - at) + " follow");
  }
  const std::size_t types = at + header.timecnt * timeSize;
  const std::size_t records = types + header.timecnt;
  std::vector<std::int64_t> offsets;
  for (std::size_t i = 0; i < header.typecnt; ++i) {
    const std::int64_t offset = signedBigEndian(bytes, records + 6 * i, 4);
    if (offset <= -kSecondsPerDay || offset >= kSecondsPerDay) {
      return failure("local time type " + std::to_string(i) + " is " + std::to_string(offset) +
                     " s from UTC, a day or more");
    }
    if (static_cast<unsigned char>(bytes[records + 6 * i + 5]) >= header.charcnt) {
      return failure("local time type " + std::to_string(i) + " names an abbreviation past their end");
    }
    offsets.push_back(offset);
  }
  ZoneHistory history;
  history.initialOffset = offsets.front();
  for (std::size_t i = 0; i < header.timecnt; ++i) {
    const std::int64_t when = signedBigEndian(bytes, at + i * timeSize, timeSize);
    const auto type = static_cast<unsigned char>(bytes[types + i]);
    if (type >= header.typecnt) return failure("transition " + std::to_string(i) + " is of no local time type");
    if (!history.transitions.empty() && when <= history.transitions.back().at) {
      return failure("transition " + std::to_string(i) + " is not later than the one before");
    }
    history.transitions.push_back({when, offsets[type]});
  }
  return history;
}

}  // namespace

std::optional<PosixZoneRule> readPosixZoneRule(std::string_view text) {
  Cursor cursor(text);
  PosixZoneRule rule;
  if (!cursor.name()) return std::nullopt;
  // POSIX counts west of UTC; the rule, as everything here, east.
  const auto standard = cursor.duration(24);
  if (!standard || *standard >= kSecondsPerDay || *standard <= -kSecondsPerDay) return std::nullopt;
  rule.standardOffset = -*standard;
  if (cursor.done()) return rule;
  if (!cursor.name()) return std::nullopt;
  PosixZoneRule::Daylight daylight{.offset = rule.standardOffset + 3600, .start = {}, .end = {}};
  if (cursor.peek() != ',') {
    const auto offset = cursor.duration(24);
    if (!offset || *offset >= kSecondsPerDay || *offset <= -kSecondsPerDay) return std::nullopt;
    daylight.offset = -*offset;
  }
  const auto start = cursor.take(',') ? cursor.change() : std::nullopt;
  const auto end = start && cursor.take(',') ? cursor.change() : std::nullopt;
  if (!end || !cursor.done()) return std::nullopt;
  daylight.start = *start;
  daylight.end = *end;
  rule.daylight = daylight;
  return rule;
}

// The offset after the latest change at or before `unixSecond`, found among
// the changes of the year around it and the years either side: rule times
// reach a week beyond their day, so a change of one year can fall in the
// next (a summer time of all year ends at 25:00 on 31 December, when the
// next one starts). A start and an end at the same instant leave summer time
// on.
std::int64_t ruleOffset(const PosixZoneRule& rule, std::int64_t unixSecond) {
  if (!rule.daylight) return rule.standardOffset;
  const PosixZoneRule::Daylight& daylight = *rule.daylight;
  const std::int64_t year = civilFromDays(splitDays(unixSecond).day).year;
  std::optional<std::int64_t> latest;
  std::int64_t offset = rule.standardOffset;
  for (std::int64_t y = year - 1; y <= year + 1; ++y) {
    const std::int64_t end = changeDay(daylight.end, y) * kSecondsPerDay + daylight.end.time - daylight.offset;
    const std::int64_t start =
        changeDay(daylight.start, y) * kSecondsPerDay + daylight.start.time - rule.standardOffset;
    if (end <= unixSecond && (!latest || end > *latest)) {
      latest = end;
      offset = rule.standardOffset;
    }
    if (start <= unixSecond && (!latest || start >= *latest)) {
      latest = start;
      offset = daylight.offset;
    }
  }
  return offset;
}

Expected<ZoneHistory> readTzif(std::string_view bytes) {
  const auto first = readHeader(bytes, 0, "first");
  if (!first) return std::unexpected(first.error());
  if (first->version == '\0') return readData(bytes, kHeaderSize, *first, 4);

  // Version 2 and later repeat the data with 64-bit times after the 32-bit
  // block, which only version 1 readers need.
  const std::uint64_t skipped = first->dataSize(4);
  if (bytes.size() - kHeaderSize < skipped) {
    return failure("cut short: its header announces " + std::to_string(skipped) + " bytes of 32-bit data, " +
                   std::to_string(bytes.size() - kHeaderSize) + " follow");
  }
  const std::size_t second = kHeaderSize + skipped;
  const auto header = readHeader(bytes, second, "second");
  if (!header) return std::unexpected(header.error());
  auto history = readData(bytes, second + kHeaderSize, *header, 8);
  if (!history) return history;

  const std::size_t footer = second + kHeaderSize + header->dataSize(8);
  const std::size_t close = bytes.size() > footer + 1 ? bytes.find('\n', footer + 1) : std::string_view::npos;
  if (bytes.size() <= footer || bytes[footer] != '\n' || close == std::string_view::npos) {
    return failure("no footer between two line feeds after its data");
  }
  if (close + 1 != bytes.size()) return failure("bytes follow its footer");
  const std::string_view text = bytes.substr(footer + 1, close - footer - 1);
  if (!text.empty()) {
    history->after = readPosixZoneRule(text);
    if (!history->after) return failure("its footer \"" + std::string(text) + "\" is not a TZ string");
  }
  return history;
}

std::int64_t historyOffset(const ZoneHistory& history, std::int64_t unixSecond) {
  const auto& transitions = history.transitions;
  // As the C library reads the file: the footer from the last transition on,
  // or everywhere when there is none.
  if (history.after && (transitions.empty() || unixSecond >= transitions.back().at)) {
    return ruleOffset(*history.after, unixSecond);
  }
  const auto next =
      std::upper_bound(transitions.begin(), transitions.end(), unixSecond,
                       [](std::int64_t at, const ZoneHistory::Transition& transition) { return at < transition.at; });
  return next == transitions.begin() ? history.initialOffset : std::prev(next)->offset;
}

}  // namespace quillon
