#include "region/file_size.h"

#include <array>
#include <string_view>

namespace quillon {

namespace {

struct Unit {
  std::string_view name;
  std::uint64_t size;
  int fractionDigits;
};

constexpr std::array<Unit, 6> kUnits = {{
    {"bytes", 1, 0},
    {"KB", 1'000, 0},
    {"MB", 1'000'000, 1},
    {"GB", 1'000'000'000, 2},
    {"TB", 1'000'000'000'000, 2},
    {"PB", 1'000'000'000'000'000, 2},
}};

constexpr std::uint64_t powerOfTen(int exponent) {
  std::uint64_t power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

// `bytes` in `unit`, rounded half up to the unit's fraction digits, in whole
// numbers alone: the remainder below one unit (under 10^15) times 100 stays
// far inside 64 bits, where a floating-point quotient would need a
// floating-point text form that older systems' libraries lack.
Decimal inUnit(std::uint64_t bytes, const Unit& unit) {
  const std::uint64_t scale = powerOfTen(unit.fractionDigits);
  Decimal number{bytes / unit.size, 0, unit.fractionDigits};
  const std::uint64_t remainder = bytes % unit.size;
  number.fraction = (remainder * scale + unit.size / 2) / unit.size;
  if (number.fraction == scale) {
    ++number.whole;
    number.fraction = 0;
  }
  while (number.fractionDigits > 0 && number.fraction % 10 == 0) {
    number.fraction /= 10;
    --number.fractionDigits;
  }
  if (number.fraction == 0) number.fractionDigits = 0;
  return number;
}

}  // namespace

std::string decimalText(const Decimal& number) {
  std::string text = std::to_string(number.whole);
  if (number.fractionDigits > 0) {
    const std::string digits = std::to_string(number.fraction);
    text += '.';
    text.append(static_cast<std::size_t>(number.fractionDigits) - digits.size(), '0');
    text += digits;
  }
  return text;
}

std::string fileSizeText(std::int64_t bytes, const std::function<std::string(const Decimal&)>& number) {
  if (bytes == 0) return "Zero KB";
  // The magnitude of the most negative count too.
  const std::uint64_t magnitude =
      bytes < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(bytes) : static_cast<std::uint64_t>(bytes);
  const std::string_view sign = bytes < 0 ? "-" : "";
  // Appended rather than prepended: GCC 12 misreads `"-" + text` as an
  // overlapping copy at -O3.
  std::string text(sign);
  if (magnitude == 1) return text += "1 byte";

  // The largest unit that the count reaches; a count that rounds up to 1000
  // of a unit moves on to the next one (999999 bytes is "1 MB", not "1,000 KB").
  std::size_t unit = 0;
  while (unit + 1 < kUnits.size() && magnitude >= kUnits[unit + 1].size) ++unit;
  while (unit + 1 < kUnits.size() && inUnit(magnitude, kUnits[unit]).whole >= 1000) ++unit;
  text += number(inUnit(magnitude, kUnits[unit]));
  text += ' ';
  text += kUnits[unit].name;
  return text;
}

}  // namespace quillon
