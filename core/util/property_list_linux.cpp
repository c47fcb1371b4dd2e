// Property lists through libplist, which hasReadableShape guards: libplist
// 2.2 aborts, recurses past the stack or misreads dates on inputs that it
// lets through.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "util/libplist.h"
#include "util/property_list_nodes.h"
#include "util/utf8.h"

namespace quillon {
namespace {

plist_t nodeOf(PropertyListNode node) { return const_cast<void*>(node); }

// The library's documentation has a dictionary iterator freed with free().
struct IteratorFree {
  void operator()(void* iterator) const { std::free(iterator); }
};

// A dictionary's entries; refused when a key has no value after it or is
// not UTF-8 (a surrogate written as a character reference), which Core
// Foundation refuses too.
PropertyListNodeContent dictionaryEntries(plist_t node) {
  PropertyListContainer container;
  container.isDictionary = true;
  plist_dict_iter iterator = nullptr;
  plist_dict_new_iter(node, &iterator);
  const std::unique_ptr<void, IteratorFree> ownedIterator(iterator);
  while (iterator != nullptr) {
    char* rawKey = nullptr;
    plist_t item = nullptr;
    plist_dict_next_item(node, iterator, &rawKey, &item);
    const libplist::OwnedText key(rawKey);
    if (!key) break;  // past the last entry
    if (item == nullptr || !isValidUtf8(key.get())) return PropertyListRefusal{};
    container.keys.emplace_back(key.get());
    container.items.push_back(item);
  }
  return container;
}

PropertyListContainer arrayItems(plist_t node) {
  PropertyListContainer container;
  const std::uint32_t size = plist_array_get_size(node);
  container.items.reserve(size);
  for (std::uint32_t index = 0; index < size; ++index) container.items.push_back(plist_array_get_item(node, index));
  return container;
}

PropertyListNodeContent fetch(PropertyListNode raw) {
  plist_t node = nodeOf(raw);
  const plist_type type = plist_get_node_type(node);
  if (type == PLIST_DICT) return dictionaryEntries(node);
  if (type == PLIST_ARRAY) return arrayItems(node);
  if (type == PLIST_STRING) {
    // By pointer: the library's copying getter aborts the process on a text
    // holding a NUL character. Its recorded length may then count bytes past
    // the NUL that it never kept, so the text ends at the NUL, in both forms
    // alike.
    std::uint64_t length = 0;
    const char* bytes = plist_get_string_ptr(node, &length);
    std::string text = bytes == nullptr ? std::string() : std::string(bytes, ::strnlen(bytes, length));
    if (!isValidUtf8(text)) return PropertyListRefusal{};
    return PropertyList(std::move(text));
  }
  if (type == libplist::kInteger) {
    // The library keeps every integer as 64 unsigned bits; negative integers
    // come back in two's complement.
    std::uint64_t bits = 0;
    plist_get_uint_val(node, &bits);
    return PropertyList(static_cast<std::int64_t>(bits));
  }
  if (type == PLIST_REAL) {
    double value = 0;
    plist_get_real_val(node, &value);
    return PropertyList(value);
  }
  if (type == PLIST_BOOLEAN) {
    std::uint8_t value = 0;
    plist_get_bool_val(node, &value);
    return PropertyList(value != 0);
  }
  if (type == PLIST_DATE) {
    // Dates in XML reach the library only in the strict form, checked by
    // hasReadableShape, which it reads to the second.
    const auto seconds = libplist::dateSeconds(node);
    return seconds ? propertyListDate(*seconds) : PropertyList(PropertyList::Data{});
  }
  if (type == PLIST_DATA) {
    // Bytes as char in most versions, as uint8_t in 2.5 alone.
    std::uint64_t length = 0;
    const auto* bytes = plist_get_data_ptr(node, &length);
    if (bytes == nullptr) return PropertyList(PropertyList::Data{});
    return PropertyList(PropertyList::Data{std::string(reinterpret_cast<const char*>(bytes), length)});
  }
  // A keyed archive's object reference: no value that a reader of ours takes
  // for a number or a text.
  return PropertyList(PropertyList::Data{});
}

}  // namespace

std::optional<PropertyList> readPlatformPropertyList(std::string_view bytes) {
  const libplist::Owned root = libplist::read(bytes);
  if (!root) return std::nullopt;
  return buildPropertyList(root.get(), fetch, bytes.size());
}

std::optional<PropertyList> platformPropertyListValue(PropertyListNode root, std::size_t maxValues) {
  return buildPropertyList(root, fetch, maxValues);
}

}  // namespace quillon
