#include "util/file_size_format.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <array>
#include <cmath>
#include <cstdlib>

namespace quillon {

namespace {

struct Unit {
  const char* name;
  double size;
  int fractionDigits;
};

constexpr std::array<Unit, 6> kUnits = {{
    {"bytes", 1, 0},
    {"KB", 1e3, 0},
    {"MB", 1e6, 1},
    {"GB", 1e9, 2},
    {"TB", 1e12, 2},
    {"PB", 1e15, 2},
}};

std::string formatNumber(double value, int fractionDigits, const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  const auto formatted = icu::number::NumberFormatter::withLocale(locale)
                             .precision(icu::number::Precision::minMaxFraction(0, fractionDigits))
                             .roundingMode(UNUM_ROUND_HALFUP)
                             .formatDouble(value, status);
  std::string text;
  if (U_SUCCESS(status)) formatted.toString(status).toUTF8String(text);
  return text;
}

double rounded(double value, int fractionDigits) {
  const double scale = std::pow(10.0, fractionDigits);
  return std::round(value * scale) / scale;
}

}  // namespace

std::string fileSizeText(std::int64_t bytes, const Region& region) {
  if (bytes == 0) return "Zero KB";
  const std::string& name = region.numberLocale.empty() ? region.locale : region.numberLocale;
  const icu::Locale locale = name.empty() ? icu::Locale::getDefault() : icu::Locale(name.c_str());
  const double magnitude = std::fabs(static_cast<double>(bytes));
  const char* sign = bytes < 0 ? "-" : "";
  if (magnitude == 1) return std::string(sign) + "1 byte";

  // The largest unit that the count reaches; a count that rounds up to 1000
  // of a unit moves on to the next one (999999 bytes is "1 MB", not "1,000 KB").
  std::size_t unit = 0;
  while (unit + 1 < kUnits.size() && magnitude >= kUnits[unit + 1].size) ++unit;
  while (unit + 1 < kUnits.size() &&
         rounded(magnitude / kUnits[unit].size, kUnits[unit].fractionDigits) >= 1000) {
    ++unit;
  }
  const Unit& chosen = kUnits[unit];
  return sign + formatNumber(magnitude / chosen.size, chosen.fractionDigits, locale) + " " + chosen.name;
}

}  // namespace quillon
