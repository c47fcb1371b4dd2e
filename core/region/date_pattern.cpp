#include "region/date_pattern.h"

#include <algorithm>
#include <vector>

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
      parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i) - 1,
                  parts.begin() + static_cast<std::ptrdiff_t>(i) + 1);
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

std::string patternWithWholeYears(std::string_view pattern) {
  std::vector<Piece> parts = pieces(pattern);
  for (auto& part : parts) {
    // Only the width of two truncates; "u" and "r" never do.
    if ((part.letter() == 'y' || part.letter() == 'Y') && part.text.size() == 2) part.text.resize(1);
  }
  return joined(parts);
}

std::string weekdaySkeleton(HourClock clock) {
  switch (clock) {
    case HourClock::locale:
      return "EEEdMMMjmm";
    case HourClock::twelveHour:
      return "EEEdMMMhmm";
    case HourClock::twentyFourHour:
      return "EEEdMMMHmm";
  }
  return "EEEdMMMjmm";
}

}  // namespace quillon
