#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "util/libplist.h"
#include "util/property_list.h"
#include "util/property_list_shape.h"
#include "util/utf8.h"

namespace quillon::fuzz {

// Whether every key and text in `list` is UTF-8. The library writes
// non-ASCII text in the binary form as UTF-16 and cuts it short at the first
// byte that is not UTF-8, so other texts do not survive the round trip.
inline bool isAllUtf8(const PropertyList& list) {
  if (const auto* text = list.as<std::string>()) return isValidUtf8(*text);
  if (const auto* array = list.as<PropertyList::Array>()) {
    return std::all_of(array->begin(), array->end(), [](const PropertyList& item) { return isAllUtf8(item); });
  }
  if (const auto* dictionary = list.as<PropertyList::Dictionary>()) {
    return std::all_of(dictionary->begin(), dictionary->end(),
                       [](const auto& entry) { return isValidUtf8(entry.first) && isAllUtf8(entry.second); });
  }
  return true;
}

// The same property list in binary form, written by the library that reads
// it: the binary form holds every value exactly, so a reader must make the
// same record of it as of the input (XML or binary). Absent when the input is
// not a property list, holds text that is not UTF-8, or the library cannot
// read its own output.
inline std::optional<std::string> binaryForm(std::string_view input) {
  // Reading it first also keeps the library from inputs that harm it.
  const auto list = parsePropertyList(input);
  if (!list || !isAllUtf8(*list)) return std::nullopt;
  // The library gets the text that the reader read: XML in UTF-8, converted
  // from the encoding that it declares.
  std::optional<std::string> xml;
  if (!input.starts_with("bplist00")) {
    xml = xmlInUtf8(input);
    if (!xml) return std::nullopt;
    input = *xml;
  }
  const libplist::Owned root = libplist::read(input);
  if (!root) return std::nullopt;
  std::string binary = libplist::toBinary(root.get());
  if (binary.empty()) return std::nullopt;
  // The library cannot always read back what it wrote (objects that the
  // input shared); such an input has no second form to compare.
  if (!libplist::read(binary)) return std::nullopt;
  return binary;
}

// Equal numbers, NaN counting as equal to itself.
inline bool sameNumber(std::optional<double> a, std::optional<double> b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return (std::isnan(*a) && std::isnan(*b)) || *a == *b;
}

}  // namespace quillon::fuzz
