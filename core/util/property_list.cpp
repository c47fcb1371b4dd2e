#include "util/property_list.h"

#include <plist/plist.h>

#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "util/property_list_shape.h"

namespace quillon {
namespace {

// Property-list dates count from 2001-01-01T00:00:00Z.
constexpr double referenceDateUnixSeconds = 978307200;

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using OwnedPlist = std::unique_ptr<void, PlistFree>;

struct MallocFree {
  void operator()(void* memory) const { std::free(memory); }
};

// The shape check keeps libplist from deep nesting already; the conversion
// keeps its own limit so that its recursion never depends on that check.
constexpr int kMaxDepth = static_cast<int>(kMaxPropertyListNesting);

std::optional<PropertyList> convert(plist_t node, int depth);

// A date's seconds since the reference date, or nothing when they fall
// outside the years 0001 to 9999. The library keeps a date as a double
// inside, but hands it out as 32-bit seconds and microseconds: past
// 2069-01-19 and before 1932-12-13 those wrap, and a negative fraction comes
// out with the wrong sign. Its binary writer writes the double it keeps, so
// the date is read from the binary form of the node alone. (Dates in XML
// reach it only in the strict form, checked by hasReadableShape, which it
// reads to the second.)
std::optional<double> dateSeconds(plist_t node) {
  const OwnedPlist alone(plist_copy(node));
  char* raw = nullptr;
  uint32_t length = 0;
  plist_to_bin(alone.get(), &raw, &length);
  const std::unique_ptr<char, MallocFree> bytes(raw);
  // "bplist00", then the one object: the date marker and a big-endian double.
  constexpr uint32_t kMarkerAt = 8;
  if (bytes == nullptr || length < kMarkerAt + 9 || static_cast<unsigned char>(bytes.get()[kMarkerAt]) != 0x33) {
    return std::nullopt;
  }
  uint64_t bits = 0;
  for (uint32_t index = kMarkerAt + 1; index < kMarkerAt + 9; ++index) {
    bits = (bits << 8) | static_cast<unsigned char>(bytes.get()[index]);
  }
  double seconds = 0;
  static_assert(sizeof seconds == sizeof bits);
  std::memcpy(&seconds, &bits, sizeof seconds);
  constexpr double kFirst = -63113904000.0;   // 0001-01-01T00:00:00Z
  constexpr double kEnd = 252423993600.0;     // 10000-01-01T00:00:00Z
  if (!(seconds >= kFirst && seconds < kEnd)) return std::nullopt;  // NaN too
  return seconds;
}

std::optional<PropertyList::Dictionary> convertDictionary(plist_t node, int depth) {
  PropertyList::Dictionary dictionary;
  plist_dict_iter iterator = nullptr;
  plist_dict_new_iter(node, &iterator);
  const std::unique_ptr<void, MallocFree> ownedIterator(iterator);
  while (iterator != nullptr) {
    char* rawKey = nullptr;
    plist_t item = nullptr;
    plist_dict_next_item(node, iterator, &rawKey, &item);
    std::unique_ptr<char, MallocFree> key(rawKey);
    if (item == nullptr) break;
    auto value = convert(item, depth + 1);
    if (!value) return std::nullopt;
    dictionary.insert_or_assign(key ? std::string(key.get()) : std::string(), std::move(*value));
  }
  return dictionary;
}

std::optional<PropertyList::Array> convertArray(plist_t node, int depth) {
  PropertyList::Array array;
  const uint32_t size = plist_array_get_size(node);
  array.reserve(size);
  for (uint32_t index = 0; index < size; ++index) {
    auto value = convert(plist_array_get_item(node, index), depth + 1);
    if (!value) return std::nullopt;
    array.push_back(std::move(*value));
  }
  return array;
}

std::optional<PropertyList> convert(plist_t node, int depth) {
  switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
      if (depth >= kMaxDepth) return std::nullopt;
      auto dictionary = convertDictionary(node, depth);
      if (!dictionary) return std::nullopt;
      return PropertyList(std::move(*dictionary));
    }
    case PLIST_ARRAY: {
      if (depth >= kMaxDepth) return std::nullopt;
      auto array = convertArray(node, depth);
      if (!array) return std::nullopt;
      return PropertyList(std::move(*array));
    }
    case PLIST_STRING: {
      // By pointer: the library's copying getter aborts the process on a
      // text holding a NUL character. Its recorded length may then count
      // bytes past the NUL that it never kept, so the text ends at the NUL,
      // in both forms alike.
      uint64_t length = 0;
      const char* text = plist_get_string_ptr(node, &length);
      return PropertyList(text == nullptr ? std::string() : std::string(text, ::strnlen(text, length)));
    }
    case PLIST_UINT: {
      // The library keeps every integer as 64 unsigned bits; negative
      // integers come back in two's complement.
      uint64_t bits = 0;
      plist_get_uint_val(node, &bits);
      return PropertyList(static_cast<std::int64_t>(bits));
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return PropertyList(value);
    }
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return PropertyList(value != 0);
    }
    case PLIST_DATE: {
      const auto seconds = dateSeconds(node);
      if (!seconds) return PropertyList(PropertyList::Data{});
      return PropertyList(Instant::fromUnixSeconds(referenceDateUnixSeconds + *seconds));
    }
    case PLIST_DATA: {
      uint64_t length = 0;
      const char* bytes = plist_get_data_ptr(node, &length);
      return PropertyList(PropertyList::Data{bytes == nullptr ? std::string() : std::string(bytes, length)});
    }
    default:
      // A keyed archive's object reference: no value that a reader of ours
      // takes for a number or a text.
      return PropertyList(PropertyList::Data{});
  }
}

}  // namespace

const PropertyList* entry(const PropertyList::Dictionary& dictionary, std::string_view key) {
  const auto found = dictionary.find(std::string(key));
  return found == dictionary.end() ? nullptr : &found->second;
}

Expected<PropertyList> parsePropertyList(std::string_view bytes) {
  // The wording is the platform's own for bytes that are not a property list.
  const auto notAPropertyList = [] {
    return failure("The data couldn\u2019t be read because it isn\u2019t in the correct format.");
  };
  if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return notAPropertyList();
  if (!hasReadableShape(bytes)) return notAPropertyList();
  plist_t raw = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &raw);
  const OwnedPlist root(raw);
  if (!root) return notAPropertyList();
  auto converted = convert(root.get(), 0);
  if (!converted) return notAPropertyList();
  return std::move(*converted);
}

}  // namespace quillon
