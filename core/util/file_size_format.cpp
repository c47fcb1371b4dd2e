#include "util/file_size_format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "util/icu_library.h"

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

// ICU's number skeletons for 0 to 2 fraction digits, trailing zeros
// dropped, rounded half up.
constexpr std::array<std::u16string_view, 3> kSkeletons = {
    u"precision-integer rounding-mode-half-up",
    u".# rounding-mode-half-up",
    u".## rounding-mode-half-up",
};

std::string formatNumber(double value, int fractionDigits, const char* locale, const IcuFunctions& icu) {
  const std::u16string_view skeleton = kSkeletons[static_cast<std::size_t>(fractionDigits)];
  UErrorCode status = U_ZERO_ERROR;
  const IcuOwner<UNumberFormatter> formatter(
      icu.unumf_openForSkeletonAndLocale(skeleton.data(), static_cast<std::int32_t>(skeleton.size()), locale, &status),
      icu.unumf_close);
  const IcuOwner<UFormattedNumber> result(icu.unumf_openResult(&status), icu.unumf_closeResult);
  if (U_FAILURE(status) || !formatter || !result) return {};
  icu.unumf_formatDouble(formatter.get(), value, result.get(), &status);
  if (U_FAILURE(status)) return {};
  const auto text = icuWritten<char16_t>([&](char16_t* buffer, std::int32_t capacity, UErrorCode* error) {
    return icu.unumf_resultToString(result.get(), buffer, capacity, error);
  });
  return text ? utf8Text(icu, *text) : std::string();
}

double rounded(double value, int fractionDigits) {
  const double scale = std::pow(10.0, fractionDigits);
  return std::round(value * scale) / scale;
}

// Without ICU: the rounded number as the C locale writes it ("1.5",
// "9223.37"), with no grouping.
std::string plainNumber(double value, int fractionDigits) {
  std::array<char, 64> buffer{};
  const auto written =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), rounded(value, fractionDigits), std::chars_format::fixed);
  return written.ec == std::errc() ? std::string(buffer.data(), written.ptr) : std::string();
}

}  // namespace

std::string fileSizeText(std::int64_t bytes, const Region& region) { return fileSizeText(bytes, region, loadedIcu()); }

std::string fileSizeText(std::int64_t bytes, const Region& region, const IcuFunctions* icu) {
  if (bytes == 0) return "Zero KB";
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
  const double value = magnitude / chosen.size;
  const std::string& locale = region.numberLocale.empty() ? region.locale : region.numberLocale;
  const std::string number = icu == nullptr ? plainNumber(value, chosen.fractionDigits)
                                            : formatNumber(value, chosen.fractionDigits, localeId(*icu, locale), *icu);
  // Appended rather than prepended: GCC 12 misreads `"-" + text` as an
  // overlapping copy at -O3.
  std::string text = sign;
  text += number;
  text += ' ';
  text += chosen.name;
  return text;
}

}  // namespace quillon
