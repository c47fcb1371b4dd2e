#include "util/iso8601.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace quillon {

// The two conversions follow Howard Hinnant's "chrono-compatible low-level
// date algorithms": eras of 400 years make the leap-year rule exact without
// loops.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

CivilDate civilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2);
  return {year, month, day};
}

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// 0001-01-01T00:00:00Z and 10000-01-01T00:00:00Z.
constexpr double kFirstSecond = -62135596800.0;
constexpr double kEndSecond = 253402300800.0;

bool isLeap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned daysInMonth(std::int64_t year, unsigned month) {
  static constexpr unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : lengths[month - 1];
}

// Reads exactly `count` ASCII digits at `pos`.
std::optional<unsigned> digits(std::string_view text, std::size_t pos, std::size_t count) {
  if (pos + count > text.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return value;
}

bool literal(std::string_view text, std::size_t pos, char c) { return pos < text.size() && text[pos] == c; }

}  // namespace

std::optional<std::string> iso8601Text(Instant at) {
  const double seconds = std::floor(at.unixSeconds());
  if (!std::isfinite(seconds) || seconds < kFirstSecond || seconds >= kEndSecond) return std::nullopt;
  const auto whole = static_cast<std::int64_t>(seconds);
  std::int64_t days = whole / kSecondsPerDay;
  std::int64_t rest = whole % kSecondsPerDay;
  if (rest < 0) {
    rest += kSecondsPerDay;
    days -= 1;
  }
  const CivilDate date = civilFromDays(days);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<long long>(date.year),
                date.month, date.day, static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                static_cast<long long>(rest % 60));
  return std::string(buffer);
}

std::optional<Instant> parseIso8601(std::string_view text) {
  const auto year = digits(text, 0, 4);
  const auto month = digits(text, 5, 2);
  const auto day = digits(text, 8, 2);
  const auto hour = digits(text, 11, 2);
  const auto minute = digits(text, 14, 2);
  const auto second = digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (!literal(text, 4, '-') || !literal(text, 7, '-') || !literal(text, 10, 'T') || !literal(text, 13, ':') ||
      !literal(text, 16, ':')) {
    return std::nullopt;
  }
  if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) || *hour > 23 ||
      *minute > 59 || *second > 59) {
    return std::nullopt;
  }

  std::int64_t offsetSeconds = 0;
  const std::string_view zone = text.substr(19);
  if (zone == "Z") {
    offsetSeconds = 0;
  } else if (zone.size() == 6 || zone.size() == 5) {
    const bool colon = zone.size() == 6;
    if (zone[0] != '+' && zone[0] != '-') return std::nullopt;
    const auto offsetHours = digits(zone, 1, 2);
    if (colon && !literal(zone, 3, ':')) return std::nullopt;
    const auto offsetMinutes = digits(zone, colon ? 4 : 3, 2);
    if (!offsetHours || !offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59) return std::nullopt;
    offsetSeconds = static_cast<std::int64_t>(*offsetHours * 3600 + *offsetMinutes * 60);
    if (zone[0] == '-') offsetSeconds = -offsetSeconds;
  } else {
    return std::nullopt;
  }

  const std::int64_t days = daysFromCivil(*year, *month, *day);
  const std::int64_t seconds = days * kSecondsPerDay + *hour * 3600 + *minute * 60 + *second - offsetSeconds;
  // An offset can carry a date at either end of the years into year 0 or
  // 10000, which the form cannot write back: a record read with it could
  // never be saved again.
  const auto instant = static_cast<double>(seconds);
  if (instant < kFirstSecond || instant >= kEndSecond) return std::nullopt;
  return Instant::fromUnixSeconds(instant);
}

}  // namespace quillon
