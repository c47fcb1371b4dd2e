#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quillon {

// Dates of the proleptic Gregorian calendar, counted in days since
// 1970-01-01, and the leap-year rule they rest on.
struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day);
CivilDate civilFromDays(std::int64_t days);

constexpr bool isLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// 28 to 31; `month` is 1-12.
constexpr unsigned daysInMonth(std::int64_t year, unsigned month) {
  constexpr unsigned kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kLengths[month - 1];
}

// Whether year (1 or later), month and day name a real date.
constexpr bool isCivilDate(std::int64_t year, std::int64_t month, std::int64_t day) {
  return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, static_cast<unsigned>(month));
}

// The floor of a / b (b > 0), which C++'s division rounds towards zero.
constexpr std::int64_t floorDivide(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && a < 0); }

constexpr std::int64_t kSecondsPerDay = 86400;

// The weekday of a day counted since 1970-01-01 (a Thursday): 1 = Sunday
// ... 7 = Saturday, the numbering of the schedule and of Foundation's
// calendar.
constexpr int weekdayOfDays(std::int64_t days) { return static_cast<int>(((days + 4) % 7 + 7) % 7) + 1; }

// The English names of the weekdays in that numbering, from Sunday: the
// plain renderings and the settings' own words use them.
inline constexpr std::array<std::string_view, 7> kWeekdayAbbreviations = {"Sun", "Mon", "Tue", "Wed",
                                                                          "Thu", "Fri", "Sat"};

// Seconds since 1970-01-01T00:00 on some clock, as the day they fall on (days
// since that date) and the second of that day (0-86399).
struct DayAndSecond {
  std::int64_t day;
  std::int64_t second;
};
constexpr DayAndSecond splitDays(std::int64_t seconds) {
  const std::int64_t day = floorDivide(seconds, kSecondsPerDay);
  return {day, seconds - day * kSecondsPerDay};
}

}  // namespace quillon
