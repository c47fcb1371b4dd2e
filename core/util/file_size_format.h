#pragma once

#include <cstdint>
#include <string>

#include "util/calendar.h"

namespace quillon {

struct IcuFunctions;

// A byte count in the platform's file-size style: decimal multiples
// (1 KB = 1000 bytes), no fraction digits for bytes and KB, one for MB, two
// for GB and larger, trailing zeros dropped, the number in the locale's
// decimal mark and grouping. 0 gives "Zero KB", 1 "1 byte", 1500000000
// "1.5 GB" ("1,5 GB" in German). Negative counts render with a minus sign.
std::string fileSizeText(std::int64_t bytes, const Region& region = Region::current());
// The same through `icu` (util/icu_library.h), which the one above loads on
// first use. Without it (nullptr: ICU cannot be loaded) the number has a
// full stop for its decimal mark and no grouping ("9223.37 PB").
std::string fileSizeText(std::int64_t bytes, const Region& region, const IcuFunctions* icu);

}  // namespace quillon
