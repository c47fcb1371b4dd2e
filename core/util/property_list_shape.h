#pragma once

#include <cstddef>
#include <string_view>

namespace quillon {

// Property lists nested deeper than this are refused.
inline constexpr std::size_t kMaxPropertyListNesting = 512;

// Whether libplist 2.2 may be handed `bytes` without harm. The library
// aborts, recurses past the stack or runs for ever on some inputs that no
// writer makes:
// - binary: a dictionary key that is a UTF-16 text holding U+0000 (a failed
//   assertion in its key getter), and containers shared between many
//   parents, which it copies once per reference (a few hundred bytes make
//   2^40 copies);
// - both forms: nesting deep enough for its recursive free to overflow the
//   stack;
// - XML: a date in any form but "YYYY-MM-DDTHH:MM:SSZ" for a real day of the
//   years 0001 to 9999, which it reads as another instant (the platform
//   refuses such a list).
// False means the bytes are not a list that the system writes. True says
// nothing of their form otherwise: the library checks that in full.
bool hasReadableShape(std::string_view bytes);

}  // namespace quillon
