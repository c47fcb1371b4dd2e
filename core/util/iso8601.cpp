/*
 * Converts instants to and from fixed-width text by way of whole seconds since 1970 and the day
 * arithmetic of civil_date.h. Writing floors the instant, checks its range, then splits it into a
 * day and a time of day. Reading takes digits at fixed positions, checks separators and field
 * ranges, then applies the zone offset. Both directions enforce the same half-open range of
 * seconds.
 */
#include "util/iso8601.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "util/civil_date.h"

namespace quillon {

namespace {

// 0001-01-01T00:00:00Z and 10000-01-01T00:00:00Z.
constexpr double kFirstSecond = -62135596800.0;
constexpr double kEndSecond = 253402300800.0;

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
  // A cast alone would round towards zero: -0.5 has to become -1, the last second of 1969, not 0.
  const double seconds = std::floor(at.unixSeconds());
  // Has to precede the cast, which is undefined for NaN or a value beyond 64 bits; it also keeps
  // the year within four digits.
  if (!std::isfinite(seconds) || seconds < kFirstSecond || seconds >= kEndSecond) return std::nullopt;
  const auto whole = static_cast<std::int64_t>(seconds);
  const DayAndSecond split = splitDays(whole);
  const auto rest = static_cast<unsigned>(split.second);
  const CivilDate date = civilFromDays(split.day);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02u:%02u:%02uZ", static_cast<long long>(date.year),
                date.month, date.day, rest / 3600, rest / 60 % 60, rest % 60);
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
  if (!isCivilDate(*year, *month, *day) || *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }

  std::int64_t offsetSeconds = 0;
  // The seconds were read at 17 and 18, so substr can't throw here; text that ends there leaves an
  // empty zone, which the last branch rejects.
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
    // "-0530" gives 5 * 3600 + 30 * 60 = 19800, negated below to -19800.
    offsetSeconds = static_cast<std::int64_t>(*offsetHours * 3600 + *offsetMinutes * 60);
    if (zone[0] == '-') offsetSeconds = -offsetSeconds;
  } else {
    return std::nullopt;
  }

  const std::int64_t days = daysFromCivil(*year, *month, *day);
  // Subtracting the offset leads back to UTC: 00:30 at +01:00 is 1800 - 3600 = -1800, so 23:30 on
  // the day before.
  const std::int64_t seconds = days * kSecondsPerDay + *hour * 3600 + *minute * 60 + *second - offsetSeconds;
  // An offset can carry a date at either end of the years into year 0 or
  // 10000, which the form cannot write back: a record read with it could
  // never be saved again.
  const auto instant = static_cast<double>(seconds);
  if (instant < kFirstSecond || instant >= kEndSecond) return std::nullopt;
  return Instant::fromUnixSeconds(instant);
}

}  // namespace quillon
