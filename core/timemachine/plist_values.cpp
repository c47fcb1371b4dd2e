/*
 * Takes typed values out of a parsed property list. Only `topLevelDictionary` reports an error;
 * the other readers answer a null or wrongly typed value with an absent, false or empty result, so
 * a lookup can be passed to them unchecked.
 */
#include "timemachine/plist_values.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#ifdef __APPLE__
#include <xlocale.h>
#endif

#include "timemachine/time_machine_error.h"

namespace quillon::plist {
namespace {

// strtod follows the process locale; the readers must not (a German locale
// would read "0,5" and refuse "0.5").
locale_t cLocale() {
  // Created once, on first use, and kept for the life of the process.
  static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

bool startsWithSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::optional<double> numberFromText(const std::string& text) {
  // strtod skips leading white space itself, so " 5" would pass the test of the end below without
  // this check.
  if (text.empty() || startsWithSpace(text.front())) return std::nullopt;
  char* end = nullptr;
  const double value = ::strtod_l(text.c_str(), &end, cLocale());
  // An embedded NUL stops strtod early and so counts as text left over.
  if (end != text.c_str() + text.size()) return std::nullopt;
  // strtod's special forms count as numbers too: "nan" gives NaN and "0x10" gives 16.
  return value;
}

}  // namespace

Expected<PropertyList::Dictionary> topLevelDictionary(std::string_view data) {
  auto root = parsePropertyList(data);
  if (!root) return std::unexpected(root.error());
  auto* dictionary = std::get_if<PropertyList::Dictionary>(&root->value());
  if (dictionary == nullptr) return failure(TimeMachineError{"Unexpected output from tmutil"});
  // `root` is local and ends here, so its dictionary is moved out instead of copied.
  return std::move(*dictionary);
}

std::optional<double> number(const PropertyList* value) {
  if (value == nullptr) return std::nullopt;
  // A double holds whole numbers exactly only up to 2^53; larger ones may be rounded.
  if (const auto* integer = value->as<std::int64_t>()) return static_cast<double>(*integer);
  if (const auto* real = value->as<double>()) return *real;
  if (const auto* flag = value->as<bool>()) return *flag ? 1.0 : 0.0;
  if (const auto* string = value->as<std::string>()) return numberFromText(*string);
  return std::nullopt;
}

bool truthValue(const PropertyList* value) {
  // Texts must be turned away before `number` sees them, since it would read "1" as 1 and make it
  // true.
  if (value == nullptr || value->as<std::string>() != nullptr) return false;
  const auto result = number(value);
  return result && *result != 0 && !std::isnan(*result);
}

std::optional<std::string> text(const PropertyList* value) {
  if (value == nullptr) return std::nullopt;
  if (const auto* string = value->as<std::string>()) return *string;
  return std::nullopt;
}

// The pointers lead into the array inside `value` and hold only while that array lives unchanged.
std::vector<const PropertyList::Dictionary*> dictionaries(const PropertyList* value) {
  std::vector<const PropertyList::Dictionary*> result;
  const auto* array = value == nullptr ? nullptr : value->as<PropertyList::Array>();
  if (array == nullptr) return result;
  for (const auto& element : *array) {
    const auto* dictionary = element.as<PropertyList::Dictionary>();
    // Drops what was already gathered: a dictionary followed by a text gives an empty list, not a
    // list of one.
    if (dictionary == nullptr) return {};
    result.push_back(dictionary);
  }
  return result;
}

}  // namespace quillon::plist
