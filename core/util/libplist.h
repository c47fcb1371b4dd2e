#pragma once

// libplist as Quillon's Linux programs use it (the property-list reader, the
// simulator, the fuzzers, the benchmark), one interface for every version
// that a distribution ships. The build passes the version that pkg-config
// found as QUILLON_LIBPLIST_VERSION (major * 10000 + minor * 100 + patch).
// 2.3 gave the readers and writers a plist_err_t result, plist_from_memory a
// format argument (and JSON and OpenStep input), renamed PLIST_UINT to
// PLIST_INT and replaced plist_to_xml_free and plist_to_bin_free by
// plist_mem_free; 2.5 alone handed data out as uint8_t; 2.7 deprecated the
// date calls of 32-bit seconds for whole seconds since 1970. Never compiled
// on the Mac, which reads property lists through Core Foundation.

#include <plist/plist.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#ifndef QUILLON_LIBPLIST_VERSION
#error "QUILLON_LIBPLIST_VERSION must name the libplist version built against"
#endif

namespace quillon::libplist {

#if QUILLON_LIBPLIST_VERSION >= 20300
inline constexpr plist_type kInteger = PLIST_INT;
#else
inline constexpr plist_type kInteger = PLIST_UINT;
#endif

// Owns a node tree; nodes handed to a dictionary or an array belong to it
// from then on.
struct NodeFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using Owned = std::unique_ptr<void, NodeFree>;

// Frees a text that the library allocated for the caller (a dictionary key,
// a copied string value).
inline void freeText(char* text) {
#if QUILLON_LIBPLIST_VERSION >= 20300
  plist_mem_free(text);
#else
  std::free(text);
#endif
}
struct TextFree {
  void operator()(char* text) const { freeText(text); }
};
using OwnedText = std::unique_ptr<char, TextFree>;

// The tree of an XML or a binary property list; null when the bytes are
// neither. The form is told by the same prefix that the shape check goes
// by, and no other form is read (libplist from 2.3 on would take JSON and
// OpenStep text as well).
inline Owned read(std::string_view bytes) {
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return nullptr;
  const auto length = static_cast<std::uint32_t>(bytes.size());
  plist_t root = nullptr;
  if (bytes.starts_with("bplist00")) {
    plist_from_bin(bytes.data(), length, &root);
  } else {
    plist_from_xml(bytes.data(), length, &root);
  }
  return Owned(root);
}

namespace detail {

#if QUILLON_LIBPLIST_VERSION >= 20300
inline void freeXml(char* bytes) { plist_mem_free(bytes); }
inline void freeBinary(char* bytes) { plist_mem_free(bytes); }
#else
inline void freeXml(char* bytes) { plist_to_xml_free(bytes); }
inline void freeBinary(char* bytes) { plist_to_bin_free(bytes); }
#endif

// What `write` (plist_to_xml or plist_to_bin) makes of `root`, in a buffer
// that only `release` frees.
template <typename Write>
std::string written(plist_t root, Write write, void (*release)(char*)) {
  char* bytes = nullptr;
  std::uint32_t length = 0;
  write(root, &bytes, &length);
  std::string form = bytes == nullptr ? std::string() : std::string(bytes, length);
  release(bytes);
  return form;
}

}  // namespace detail

// The XML and the binary form of `root`, written by the library.
inline std::string toXml(plist_t root) { return detail::written(root, plist_to_xml, detail::freeXml); }
inline std::string toBinary(plist_t root) { return detail::written(root, plist_to_bin, detail::freeBinary); }

// Property-list dates count from 2001-01-01T00:00:00Z.
inline constexpr double kReferenceDateUnixSeconds = 978307200;

// A date node's seconds since the reference date, to the microsecond, or
// nothing when `node` is no date. The library keeps a date as a double, but
// its getters hand it out as 32-bit seconds and microseconds (which wrap
// past 2069-01-19 and before 1932-12-13, and give a negative fraction the
// wrong sign) or, from 2.7, as whole seconds. Its binary writer writes the
// double it keeps, so the date is read from the binary form of the node
// alone, the same way in every version.
inline std::optional<double> dateSeconds(plist_t node) {
  if (node == nullptr || plist_get_node_type(node) != PLIST_DATE) return std::nullopt;
  const Owned alone(plist_copy(node));
  const std::string binary = toBinary(alone.get());
  // "bplist00", then the one object: the date marker and a big-endian double.
  constexpr std::size_t kMarkerAt = 8;
  if (binary.size() < kMarkerAt + 9 || static_cast<unsigned char>(binary[kMarkerAt]) != 0x33) return std::nullopt;
  std::uint64_t bits = 0;
  for (std::size_t index = kMarkerAt + 1; index < kMarkerAt + 9; ++index) {
    bits = (bits << 8) | static_cast<unsigned char>(binary[index]);
  }
  return std::bit_cast<double>(bits);
}

// A date node for an instant given as seconds since 1970: to the
// microsecond before 2.7, in whole seconds (rounded down) from 2.7 on, whose
// only date maker takes whole seconds.
inline plist_t newDate(double unixSeconds) {
#if QUILLON_LIBPLIST_VERSION >= 20700
  return plist_new_unix_date(static_cast<std::int64_t>(std::floor(unixSeconds)));
#else
  const double sinceReference = unixSeconds - kReferenceDateUnixSeconds;
  const double whole = std::floor(sinceReference);
  return plist_new_date(static_cast<std::int32_t>(whole), static_cast<std::int32_t>((sinceReference - whole) * 1e6));
#endif
}

}  // namespace quillon::libplist
