#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quillon {

// A non-negative decimal number with at most a few fraction digits, held
// exactly: `whole`, then `fractionDigits` digits of `fraction` after the
// mark (1.05 is {1, 5, 2}).
struct Decimal {
  std::uint64_t whole = 0;
  std::uint64_t fraction = 0;
  int fractionDigits = 0;

  bool operator==(const Decimal&) const = default;
};

// The number as the C locale writes it, with no grouping: "9223.37".
std::string decimalText(const Decimal& number);

// A byte count in the platform's file-size style: decimal multiples
// (1 KB = 1000 bytes), no fraction digits for bytes and KB, one for MB, two
// for GB and larger, rounded half up, trailing zeros dropped. 0 gives
// "Zero KB", 1 "1 byte", 1500000000 "1.5 GB". Negative counts render with a
// minus sign. `number` writes the number in the reader's locale ("1,5" in
// German); decimalText writes it plainly.
std::string fileSizeText(std::int64_t bytes, const std::function<std::string(const Decimal&)>& number);

}  // namespace quillon
