#include "region/user_locale.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace quillon {

namespace {

constexpr std::string_view kPosixLocale = "en_US_POSIX";

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiAlphanumeric(char c) { return isAsciiLetter(c) || isAsciiDigit(c); }

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// language[_territory...]: a language of two or three letters, then
// subtags of one to eight letters or digits.
bool isLocaleName(std::string_view name) {
  const auto parts = split(name, '_');
  if (parts[0].size() < 2 || parts[0].size() > 3 || !std::ranges::all_of(parts[0], isAsciiLetter)) return false;
  return std::all_of(parts.begin() + 1, parts.end(), [](std::string_view part) {
    return !part.empty() && part.size() <= 8 && std::ranges::all_of(part, isAsciiAlphanumeric);
  });
}

// The glibc modifiers that name a script or a variant that ICU knows; the
// others ("euro", which only picks a currency) say nothing about dates or
// numbers.
struct Modifier {
  std::string_view name;
  std::string_view script;
  std::string_view variant;
};
constexpr std::array<Modifier, 4> kModifiers = {{
    {"latin", "Latn", ""},
    {"cyrillic", "Cyrl", ""},
    {"devanagari", "Deva", ""},
    {"valencia", "", "VALENCIA"},
}};

const char* categoryVariable(LocaleCategory category) {
  switch (category) {
    case LocaleCategory::time:
      return "LC_TIME";
    case LocaleCategory::numeric:
      return "LC_NUMERIC";
  }
  return "LANG";
}

}  // namespace

Region userRegion() {
  return Region{
      .locale = userLocale(LocaleCategory::time),
      .timeZone = {},
      .numberLocale = userLocale(LocaleCategory::numeric),
      .hourClock = userHourClock(),
  };
}

std::string localeFromEnvironment(LocaleCategory category) {
  for (const char* variable : {"LC_ALL", categoryVariable(category), "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return icuLocaleFromPosix(value);
  }
  return std::string(kPosixLocale);
}

std::string icuLocaleFromPosix(std::string_view name) {
  std::string_view modifier;
  if (const auto at = name.find('@'); at != std::string_view::npos) {
    modifier = name.substr(at + 1);
    name = name.substr(0, at);
  }
  name = name.substr(0, name.find('.'));
  if (name == "C" || name == "POSIX" || !isLocaleName(name)) return std::string(kPosixLocale);

  const auto parts = split(name, '_');
  std::string identifier(parts[0]);
  const auto known = std::ranges::find(kModifiers, modifier, &Modifier::name);
  // Parts are appended one by one: GCC 12 misreads `"_" + text` as an
  // overlapping copy at -O3.
  const auto add = [&identifier](std::string_view part) {
    identifier += '_';
    identifier += part;
  };
  if (known != kModifiers.end() && !known->script.empty()) add(known->script);
  for (auto part = parts.begin() + 1; part != parts.end(); ++part) add(*part);
  if (known != kModifiers.end() && !known->variant.empty()) {
    // A variant needs a territory before it ("ca__VALENCIA" otherwise).
    if (parts.size() == 1) identifier += '_';
    add(known->variant);
  }
  return identifier;
}

std::optional<std::string> icuLocaleFromPlatform(std::string_view identifier) {
  const std::size_t at = identifier.find('@');
  std::string name(identifier.substr(0, at));
  // Apple writes a script after a hyphen ("zh-Hans_CN"); ICU's separator is
  // the underscore.
  std::ranges::replace(name, '-', '_');
  if (!isLocaleName(name)) return std::nullopt;
  const std::string_view keywords = at == std::string_view::npos ? std::string_view() : identifier.substr(at);
  const bool plainKeywords = std::ranges::all_of(keywords, [](char c) {
    return isAsciiAlphanumeric(c) || c == '@' || c == '=' || c == ';' || c == '-' || c == '_' || c == '/';
  });
  if (!plainKeywords) return std::nullopt;
  return name + std::string(keywords);
}

HourClock hourClockFrom(std::optional<bool> force24Hour, std::optional<bool> force12Hour) {
  if (force24Hour.value_or(false)) return HourClock::twentyFourHour;
  if (force12Hour.value_or(false)) return HourClock::twelveHour;
  return HourClock::locale;
}

}  // namespace quillon
