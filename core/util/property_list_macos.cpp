// Property lists through Core Foundation, the platform's own reader. The
// parsed tree stays owned here; the portable walk builds our value of it.
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "util/core_foundation_macos.h"
#include "util/property_list_nodes.h"

namespace quillon {
namespace {

// A dictionary's entries; refused when a key is not a text (the binary form
// allows any object as a key).
PropertyListNodeContent dictionaryEntries(CFDictionaryRef dictionary) {
  const CFIndex count = CFDictionaryGetCount(dictionary);
  std::vector<const void*> keys(static_cast<std::size_t>(count));
  std::vector<const void*> values(static_cast<std::size_t>(count));
  CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
  PropertyListContainer container;
  container.isDictionary = true;
  container.keys.reserve(keys.size());
  for (const void* key : keys) {
    auto text = cf::text(key);
    if (!text) return PropertyListRefusal{};
    container.keys.push_back(std::move(*text));
  }
  container.items = std::move(values);
  return container;
}

PropertyListContainer arrayItems(CFArrayRef array) {
  PropertyListContainer container;
  const CFIndex count = CFArrayGetCount(array);
  container.items.reserve(static_cast<std::size_t>(count));
  for (CFIndex index = 0; index < count; ++index) container.items.push_back(CFArrayGetValueAtIndex(array, index));
  return container;
}

// An integer as a signed 64-bit value; one beyond that range (an unsigned
// 64-bit integer, which both forms can hold) is refused, as on Linux. The
// library hands out such an integer's low 64 bits as a signed value and
// calls that lossless; the sign of its real value tells them apart.
PropertyListNodeContent number(CFNumberRef number) {
  double real = 0;
  CFNumberGetValue(number, kCFNumberFloat64Type, &real);
  if (CFNumberIsFloatType(number)) return PropertyList(real);
  std::int64_t integer = 0;
  if (!CFNumberGetValue(number, kCFNumberSInt64Type, &integer) || (integer < 0) != (real < 0)) {
    return PropertyListRefusal{};
  }
  return PropertyList(integer);
}

PropertyListNodeContent fetch(PropertyListNode node) {
  const CFTypeID type = CFGetTypeID(node);
  if (type == CFDictionaryGetTypeID()) return dictionaryEntries(static_cast<CFDictionaryRef>(node));
  if (type == CFArrayGetTypeID()) return arrayItems(static_cast<CFArrayRef>(node));
  // A text ends at a NUL character, as it does on Linux; one that is not
  // text (a lone UTF-16 surrogate) converts to nothing and is refused.
  if (type == CFStringGetTypeID()) {
    auto text = cf::text(node);
    if (!text) return PropertyListRefusal{};
    return PropertyList(std::move(*text));
  }
  if (type == CFNumberGetTypeID()) return number(static_cast<CFNumberRef>(node));
  if (type == CFBooleanGetTypeID()) return PropertyList(CFBooleanGetValue(static_cast<CFBooleanRef>(node)) != 0);
  if (type == CFDateGetTypeID()) return propertyListDate(CFDateGetAbsoluteTime(static_cast<CFDateRef>(node)));
  if (type == CFDataGetTypeID()) {
    const auto data = static_cast<CFDataRef>(node);
    const UInt8* bytes = CFDataGetBytePtr(data);
    const CFIndex length = CFDataGetLength(data);
    if (bytes == nullptr || length <= 0) return PropertyList(PropertyList::Data{});
    return PropertyList(
        PropertyList::Data{std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length))});
  }
  // A keyed archive's object reference: no value that a reader of ours takes
  // for a number or a text.
  return PropertyList(PropertyList::Data{});
}

}  // namespace

std::optional<PropertyList> readPlatformPropertyList(std::string_view bytes) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<CFIndex>::max())) return std::nullopt;
  const cf::Owned<CFDataRef> data(CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes.data()),
                                               static_cast<CFIndex>(bytes.size())));
  if (!data) return std::nullopt;
  // The library also reads the OpenStep and strings-file forms (a bare word,
  // white space, the binary magic alone): only the XML and the binary form
  // are property lists here, as on Linux.
  CFPropertyListFormat format = kCFPropertyListOpenStepFormat;
  const cf::Owned<CFPropertyListRef> root(
      CFPropertyListCreateWithData(kCFAllocatorDefault, data.get(), kCFPropertyListImmutable, &format, nullptr));
  if (!root) return std::nullopt;
  if (format != kCFPropertyListXMLFormat_v1_0 && format != kCFPropertyListBinaryFormat_v1_0) return std::nullopt;
  return buildPropertyList(root.get(), fetch, bytes.size());
}

std::optional<PropertyList> platformPropertyListValue(PropertyListNode root, std::size_t maxValues) {
  return buildPropertyList(root, fetch, maxValues);
}

}  // namespace quillon
