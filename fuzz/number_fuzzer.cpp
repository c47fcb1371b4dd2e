// Numbers in tmutil's property lists, which may come as texts.
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "timemachine/plist_values.h"

namespace {

bool sameNumber(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A process locale with a decimal comma must not change how texts read.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) std::setlocale(LC_ALL, "C.UTF-8");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const std::string text(fuzz::bytes(data, size));
  const PropertyList value(text);
  const auto number = plist::number(&value);

  // The reference: strtod in the C locale over the whole text, no leading
  // white space.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  char* end = nullptr;
  const double reference = strtod_l(text.c_str(), &end, cLocale);
  const bool whole = !text.empty() && !isSpace(text.front()) && end == text.c_str() + text.size();
  FUZZ_CHECK(number.has_value() == whole);
  if (number) FUZZ_CHECK(sameNumber(*number, reference));

  // A second opinion that knows no locale at all: where from_chars reads the
  // whole text as a decimal number, the reader must agree. libc++ has no
  // floating-point from_chars before LLVM 20 (its feature macro says so);
  // there strtod_l above is the only opinion.
#if defined(__cpp_lib_to_chars)
  double parsed = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error == std::errc() && stop == text.data() + text.size() && !text.empty()) {
    FUZZ_CHECK(number.has_value());
    FUZZ_CHECK(sameNumber(*number, parsed));
  }
#endif

  // Texts never count as true, whatever number they hold.
  FUZZ_CHECK(!plist::truthValue(&value));
  if (number) {
    const PropertyList real(*number);
    FUZZ_CHECK(plist::truthValue(&real) == (*number != 0 && !std::isnan(*number)));
  }
  return 0;
}
