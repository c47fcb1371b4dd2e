#pragma once

#include <plist/plist.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "util/utf8.h"

namespace quillon::fuzz {

// The same property list in binary form, written by the library that reads
// it: the binary form holds every value exactly, so a reader must make the
// same record of it as of the input (XML or binary). Absent when the input is
// not a property list or the library cannot read its own output.
inline std::optional<std::string> binaryForm(std::string_view input) {
  if (input.empty()) return std::nullopt;
  plist_t root = nullptr;
  plist_from_memory(input.data(), static_cast<std::uint32_t>(input.size()), &root);
  if (root == nullptr) return std::nullopt;
  char* out = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(root, &out, &length);
  plist_free(root);
  if (out == nullptr) return std::nullopt;
  std::string binary(out, length);
  std::free(out);
  // The library cannot always read back what it wrote (objects that the
  // input shared); such an input has no second form to compare.
  plist_t reread = nullptr;
  plist_from_memory(binary.data(), static_cast<std::uint32_t>(binary.size()), &reread);
  if (reread == nullptr) return std::nullopt;
  plist_free(reread);
  return binary;
}

// Equal numbers, NaN counting as equal to itself.
inline bool sameNumber(std::optional<double> a, std::optional<double> b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return (std::isnan(*a) && std::isnan(*b)) || *a == *b;
}

// Texts that are not UTF-8 do not survive the binary writer (it stores
// non-ASCII text as UTF-16), so records holding them are not compared.
inline bool isComparableText(const std::optional<std::string>& text) { return !text || isValidUtf8(*text); }

}  // namespace quillon::fuzz
