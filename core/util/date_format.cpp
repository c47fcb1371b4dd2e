#include "util/date_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "util/civil_date.h"
#include "util/icu_library.h"
#include "util/zone_offsets.h"

namespace quillon {

namespace {

// One piece of a date pattern: a field (a run of one ASCII letter, "HH"),
// a quoted literal ("'o''clock'") or one literal character.
struct Piece {
  enum class Kind { field, quoted, literal } kind;
  std::string text;

  char letter() const { return kind == Kind::field ? text.front() : '\0'; }
  bool isHour() const { return std::string_view("hHkK").find(letter()) != std::string_view::npos && isField(); }
  bool isDayPeriod() const { return std::string_view("abB").find(letter()) != std::string_view::npos && isField(); }
  bool isTime() const { return std::string_view("hHkKmsSabB").find(letter()) != std::string_view::npos && isField(); }
  bool isSpace() const {
    // The spaces ICU's patterns put before a day period: plain, no-break,
    // narrow no-break and thin.
    return kind == Kind::literal && (text == " " || text == "\u00A0" || text == "\u202F" || text == "\u2009");
  }
  bool isField() const { return kind == Kind::field; }
};

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::size_t utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

std::vector<Piece> pieces(std::string_view pattern) {
  std::vector<Piece> result;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    std::size_t end = i + 1;
    Piece::Kind kind = Piece::Kind::literal;
    if (c == '\'') {
      // A quoted text runs to the next single quote that is not doubled;
      // "''" on its own is a quote character.
      kind = Piece::Kind::quoted;
      if (end < pattern.size() && pattern[end] == '\'') {
        ++end;
      } else {
        while (end < pattern.size()) {
          if (pattern[end] == '\'' && (end + 1 >= pattern.size() || pattern[end + 1] != '\'')) {
            ++end;
            break;
          }
          end += pattern[end] == '\'' ? 2 : 1;
        }
      }
    } else if (isAsciiLetter(c)) {
      kind = Piece::Kind::field;
      while (end < pattern.size() && pattern[end] == c) ++end;
    } else {
      end = i + utf8Length(static_cast<unsigned char>(c));
    }
    end = std::min(end, pattern.size());
    result.push_back({kind, std::string(pattern.substr(i, end - i))});
    i = end;
  }
  return result;
}

std::string joined(const std::vector<Piece>& parts) {
  std::string text;
  for (const auto& part : parts) text += part.text;
  return text;
}

std::vector<Piece> withoutDayPeriods(std::vector<Piece> parts) {
  for (std::size_t i = 0; i < parts.size();) {
    if (!parts[i].isDayPeriod()) {
      ++i;
      continue;
    }
    // The field goes with the space that separates it from the time.
    if (i > 0 && parts[i - 1].isSpace()) {
      parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i) - 1, parts.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      --i;
    } else if (i + 1 < parts.size() && parts[i + 1].isSpace()) {
      parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i), parts.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    } else {
      parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  return parts;
}

// How the locale writes a 12-hour time: its hour field, its day-period
// field, whether that comes first, and the literals between the two.
struct TwelveHourForm {
  std::string hour = "h";
  std::string dayPeriod = "a";
  bool dayPeriodFirst = false;
  std::vector<Piece> between{{Piece::Kind::literal, " "}};
};

TwelveHourForm twelveHourForm(std::string_view twelveHourTime) {
  TwelveHourForm form;
  const auto parts = pieces(twelveHourTime);
  const auto hour = std::ranges::find_if(parts, &Piece::isHour);
  const auto period = std::ranges::find_if(parts, &Piece::isDayPeriod);
  if (hour != parts.end()) form.hour = hour->text;
  if (period == parts.end()) return form;
  form.dayPeriod = period->text;
  form.dayPeriodFirst = hour != parts.end() && period < hour;
  if (form.dayPeriodFirst) {
    form.between.assign(period + 1, hour);
  } else {
    // From the last time field before the day period up to it.
    auto last = period;
    while (last != parts.begin() && !(last - 1)->isTime()) --last;
    form.between.assign(last, period);
  }
  return form;
}

// The locale's own 12-hour time of day, as ICU's pattern generator has it.
std::string twelveHourTimeOf(const IcuFunctions& icu, const char* locale) {
  UErrorCode status = U_ZERO_ERROR;
  const IcuOwner<UDateTimePatternGenerator> generator(icu.udatpg_open(locale, &status), icu.udatpg_close);
  if (U_FAILURE(status) || !generator) return "h:mm a";
  constexpr std::u16string_view skeleton = u"hmm";
  const auto pattern = icuWritten<char16_t>([&](char16_t* buffer, std::int32_t capacity, UErrorCode* error) {
    return icu.udatpg_getBestPattern(generator.get(), skeleton.data(), static_cast<std::int32_t>(skeleton.size()),
                                     buffer, capacity, error);
  });
  return pattern ? utf8Text(icu, *pattern) : "h:mm a";
}

// The system zone's offset from UTC at a second, as the calendar reckons it
// (the C library's, read afresh). Renderings for a region with no zone named
// use it rather than ICU's default zone, which is ICU's separate reading of
// the system's, kept for the life of the process: a long-lived program would
// go on showing the zone it started in. Absent when the C library cannot
// tell.
std::optional<std::int64_t> systemOffsetAt(std::int64_t second) { return systemZoneOffsets()->offset(second); }

// The whole second of `at`; absent beyond some 30 million years, which no
// rendering shows.
std::optional<std::int64_t> wholeSecond(Instant at) {
  const double second = std::floor(at.unixSeconds());
  if (!std::isfinite(second) || std::fabs(second) > 1e15) return std::nullopt;
  return static_cast<std::int64_t>(second);
}

// ICU's custom zone of a fixed offset: "GMT-05:00:00".
std::string fixedZoneId(std::int64_t offset) {
  const std::int64_t magnitude = offset < 0 ? -offset : offset;
  std::array<char, 32> text{};
  const int length = std::snprintf(text.data(), text.size(), "GMT%c%02lld:%02lld:%02lld", offset < 0 ? '-' : '+',
                                   static_cast<long long>(magnitude / 3600), static_cast<long long>(magnitude / 60 % 60),
                                   static_cast<long long>(magnitude % 60));
  return std::string(text.data(), static_cast<std::size_t>(std::clamp(length, 0, 31)));
}

// The locale's best pattern for `skeleton` ("EEEdMMMjmm"), its hour letter
// "j" made "H" or "h" when the region's clock is not the locale's own.
std::optional<std::u16string> bestPattern(const IcuFunctions& icu, const char* locale, std::string skeleton,
                                          HourClock clock) {
  if (clock != HourClock::locale) std::ranges::replace(skeleton, 'j', clock == HourClock::twelveHour ? 'h' : 'H');
  UErrorCode status = U_ZERO_ERROR;
  const IcuOwner<UDateTimePatternGenerator> generator(icu.udatpg_open(locale, &status), icu.udatpg_close);
  if (U_FAILURE(status) || !generator) return std::nullopt;
  const std::u16string wanted = icuText(icu, skeleton);
  return icuWritten<char16_t>([&](char16_t* buffer, std::int32_t capacity, UErrorCode* error) {
    return icu.udatpg_getBestPattern(generator.get(), wanted.data(), static_cast<std::int32_t>(wanted.size()), buffer,
                                     capacity, error);
  });
}

// `skeleton`, when given, replaces the styles' pattern with the locale's
// best one for those fields.
std::string render(Instant at, UDateFormatStyle dateStyle, const Region& region, const IcuFunctions& icu,
                   const std::string& skeleton = "") {
  const char* locale = localeId(icu, region.locale);
  // No zone: the system's, at the offset the calendar reckons with; ICU's
  // default only when the C library cannot tell.
  std::optional<std::string> zoneId = region.timeZone;
  if (region.timeZone.empty()) {
    const auto second = wholeSecond(at);
    const auto offset = second ? systemOffsetAt(*second) : std::nullopt;
    zoneId = offset ? std::optional(fixedZoneId(*offset)) : std::nullopt;
  }
  const std::u16string zone = icuText(icu, zoneId.value_or(""));
  UErrorCode status = U_ZERO_ERROR;
  const IcuOwner<UDateFormat> format(
      icu.udat_open(UDAT_SHORT, dateStyle, locale, zoneId ? zone.c_str() : nullptr,
                    static_cast<std::int32_t>(zone.size()), nullptr, 0, &status),
      icu.udat_close);
  if (U_FAILURE(status) || !format) return {};
  if (!skeleton.empty()) {
    const auto pattern = bestPattern(icu, locale, skeleton, region.hourClock);
    if (!pattern) return {};
    icu.udat_applyPattern(format.get(), false, pattern->c_str(), static_cast<std::int32_t>(pattern->size()));
  } else if (region.hourClock != HourClock::locale) {
    const auto pattern = icuWritten<char16_t>([&](char16_t* buffer, std::int32_t capacity, UErrorCode* error) {
      return icu.udat_toPattern(format.get(), false, buffer, capacity, error);
    });
    if (pattern) {
      const std::u16string adjusted =
          icuText(icu, patternOnClock(utf8Text(icu, *pattern), region.hourClock, twelveHourTimeOf(icu, locale)));
      icu.udat_applyPattern(format.get(), false, adjusted.c_str(), static_cast<std::int32_t>(adjusted.size()));
    }
  }
  const auto text = icuWritten<char16_t>([&](char16_t* buffer, std::int32_t capacity, UErrorCode* error) {
    return icu.udat_format(format.get(), at.unixSeconds() * 1000.0, buffer, capacity, nullptr, error);
  });
  return text ? utf8Text(icu, *text) : std::string();
}

bool isUtc(const std::string& zone) { return zone == "UTC" || zone == "Etc/UTC" || zone == "GMT" || zone == "Etc/GMT"; }

// Without ICU there are no locale forms: the wall time in a form that reads
// the same everywhere ("2026-12-16 19:14", "7:14 PM" on a 12-hour clock), on
// the system's clock as the C library reckons it. A named zone, which only
// ICU knows, shows UTC and says so.
std::string plainRender(Instant at, bool withDate, const Region& region) {
  const auto second = wholeSecond(at);
  if (!second) return {};
  const auto offset = region.timeZone.empty() ? systemOffsetAt(*second) : std::optional<std::int64_t>(0);
  if (!offset) return {};
  const std::int64_t local = *second + *offset;
  const DayAndSecond split = splitDays(local);
  const auto minuteOfDay = static_cast<int>(split.second / 60);
  const int hour = minuteOfDay / 60;
  const int minute = minuteOfDay % 60;
  std::array<char, 64> text{};
  int length = 0;
  if (withDate) {
    const CivilDate date = civilFromDays(split.day);
    length = std::snprintf(text.data(), text.size(), "%04lld-%02u-%02u ", static_cast<long long>(date.year),
                           date.month, date.day);
  }
  if (region.hourClock == HourClock::twelveHour) {
    length += std::snprintf(text.data() + length, text.size() - static_cast<std::size_t>(length), "%d:%02d %s",
                            hour % 12 == 0 ? 12 : hour % 12, minute, hour < 12 ? "AM" : "PM");
  } else {
    length += std::snprintf(text.data() + length, text.size() - static_cast<std::size_t>(length), "%02d:%02d", hour,
                            minute);
  }
  std::string result(text.data(), static_cast<std::size_t>(std::clamp(length, 0, 63)));
  if (!region.timeZone.empty() && !isUtc(region.timeZone)) result += " UTC";
  return result;
}

std::string render(Instant at, UDateFormatStyle dateStyle, const Region& region, const IcuFunctions* icu) {
  return icu != nullptr ? render(at, dateStyle, region, *icu) : plainRender(at, dateStyle != UDAT_NONE, region);
}

}  // namespace

std::string patternOnClock(std::string_view pattern, HourClock clock, std::string_view twelveHourTime) {
  std::vector<Piece> parts = pieces(pattern);
  const auto hour = std::ranges::find_if(parts, &Piece::isHour);
  if (clock == HourClock::locale || hour == parts.end()) return std::string(pattern);

  if (clock == HourClock::twentyFourHour) {
    for (auto& part : parts) {
      if (part.letter() == 'h' || part.letter() == 'K') part.text.assign(part.text.size(), 'H');
    }
    return joined(withoutDayPeriods(std::move(parts)));
  }

  if (hour->letter() == 'h' || hour->letter() == 'K') return std::string(pattern);
  const TwelveHourForm form = twelveHourForm(twelveHourTime);
  for (auto& part : parts) {
    if (part.letter() == 'H' || part.letter() == 'k') part.text = form.hour;
  }
  if (std::ranges::any_of(parts, &Piece::isDayPeriod)) return joined(parts);
  const Piece period{Piece::Kind::field, form.dayPeriod};
  if (form.dayPeriodFirst) {
    const auto first = std::ranges::find_if(parts, &Piece::isHour);
    std::vector<Piece> inserted{period};
    inserted.insert(inserted.end(), form.between.begin(), form.between.end());
    parts.insert(first, inserted.begin(), inserted.end());
  } else {
    const auto last = std::ranges::find_if(parts.rbegin(), parts.rend(), &Piece::isTime).base();
    std::vector<Piece> inserted(form.between);
    inserted.push_back(period);
    parts.insert(last, inserted.begin(), inserted.end());
  }
  return joined(parts);
}

std::string shortTime(Instant at, const Region& region, const IcuFunctions* icu) {
  return render(at, UDAT_NONE, region, icu);
}

std::string shortDateTime(Instant at, const Region& region, const IcuFunctions* icu) {
  return render(at, UDAT_SHORT, region, icu);
}

std::string weekdayDateTime(Instant at, const Region& region) {
  const IcuFunctions* icu = loadedIcu();
  if (icu == nullptr) {
    // The plain form with the weekday's English abbreviation in front.
    static constexpr std::array<const char*, 7> names = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    const auto second = wholeSecond(at);
    const auto offset = !second ? std::nullopt
                        : region.timeZone.empty() ? systemOffsetAt(*second)
                                                  : std::optional<std::int64_t>(0);
    if (!offset) return {};
    const std::int64_t day = splitDays(*second + *offset).day;
    return std::string(names[static_cast<std::size_t>(((day % 7) + 7) % 7)]) + " " + plainRender(at, true, region);
  }
  return render(at, UDAT_SHORT, region, *icu, "EEEdMMMjmm");
}

std::string shortTime(Instant at, const Region& region) { return shortTime(at, region, loadedIcu()); }

std::string shortDateTime(Instant at, const Region& region) { return shortDateTime(at, region, loadedIcu()); }

}  // namespace quillon
