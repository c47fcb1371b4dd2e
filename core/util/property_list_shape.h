#pragma once

#include <cstddef>
#include <optional>
#include <string>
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
// And whether both platforms' readers read `bytes` alike. Where libplist and
// Core Foundation differ, the list is refused on both:
// - XML: an integer other than an optional sign and decimal digits without
//   a leading zero, in the signed 64-bit range (libplist reads "abc" as 0,
//   "1e3" as 1 and "010" as 8; Core Foundation reads hexadecimal and
//   unsigned 64-bit values); a real other than decimal notation or a name of
//   infinity or NaN;
// - binary: an object that no value of ours holds (null, a set, a fill
//   byte, an unknown marker), an integer beyond the signed 64-bit range, an
//   ASCII text with a byte past 0x7F, a UTF-16 text with a lone surrogate,
//   and a dictionary whose key is not a text or is there twice (Core
//   Foundation keeps the first value, libplist hands over both; no writer
//   makes such a dictionary).
// False means the bytes are not a list that the system writes. True says
// nothing of their form otherwise: the library checks that in full. XML
// goes through xmlInUtf8 first.
bool hasReadableShape(std::string_view bytes);

// The text of an XML property list in UTF-8 without a byte-order mark, as
// both readers read it alike: as it is when it is UTF-8 (after a UTF-8
// byte-order mark, or declaring UTF-8 or US-ASCII, or nothing); converted,
// with its declaration saying UTF-8, when it declares ISO-8859-1. Absent for
// any other encoding, for bytes that are not in the declared one, and for
// text whose first character past white space is not '<' (the OpenStep and
// strings-file forms, which Core Foundation would read as well).
std::optional<std::string> xmlInUtf8(std::string_view bytes);

}  // namespace quillon
