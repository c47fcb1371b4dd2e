#include "util/property_list.h"

#include <plist/plist.h>

#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

// Far deeper than any property list of the system's own; refusing deeper
// ones keeps the recursive conversion from exhausting the stack.
constexpr int kMaxDepth = 512;

// A big-endian unsigned integer of `width` bytes at `at`, for the widths
// that every reader of the binary form reads alike.
std::optional<std::uint64_t> bigEndian(std::string_view bytes, std::uint64_t at, std::uint64_t width) {
  if (width != 1 && width != 2 && width != 4 && width != 8) return std::nullopt;
  if (at > bytes.size() || bytes.size() - at < width) return std::nullopt;
  std::uint64_t value = 0;
  for (std::uint64_t index = 0; index < width; ++index) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + index]);
  }
  return value;
}

// libplist 2.2 aborts the process, on a failed assertion in its key getter,
// when a dictionary key of the binary form is a UTF-16 text holding U+0000:
// the text it makes of the key is shorter than the length it records. So
// every key that the library would read is looked at first. A key holding
// U+0000 names nothing that a reader looks for, and a layout that this walk
// cannot read exactly as the library does is one the system never writes:
// both make the whole list unreadable. Everything else is left to the
// library, which checks the form in full.
class BinaryKeyCheck {
 public:
  explicit BinaryKeyCheck(std::string_view bytes) : bytes_(bytes) {}

  bool keysAreReadable() {
    constexpr std::uint64_t kTrailerSize = 32;
    if (bytes_.size() < 8 + kTrailerSize) return true;  // too short: the library refuses it
    const std::uint64_t trailer = bytes_.size() - kTrailerSize;
    offsetSize_ = static_cast<unsigned char>(bytes_[trailer + 6]);
    referenceSize_ = static_cast<unsigned char>(bytes_[trailer + 7]);
    const auto count = bigEndian(bytes_, trailer + 8, 8);
    const auto root = bigEndian(bytes_, trailer + 16, 8);
    const auto table = bigEndian(bytes_, trailer + 24, 8);
    if (!count || !root || !table || *root >= *count || *table > trailer) return false;
    if (offsetSize_ == 0 || referenceSize_ == 0 || *count > (trailer - *table) / offsetSize_) return false;
    objectCount_ = *count;
    tableOffset_ = *table;

    std::vector<bool> visited(objectCount_);
    std::vector<std::uint8_t> keyVerdicts(objectCount_, kUnchecked);
    std::vector<std::uint64_t> pending{*root};
    while (!pending.empty()) {
      const std::uint64_t object = pending.back();
      pending.pop_back();
      if (visited[object]) continue;
      visited[object] = true;
      const auto offset = objectOffset(object);
      if (!offset) return false;
      const unsigned type = static_cast<unsigned char>(bytes_[*offset]) >> 4;
      constexpr unsigned kArray = 0xA, kSet = 0xC, kDictionary = 0xD;
      if (type != kArray && type != kSet && type != kDictionary) continue;
      const auto size = sizeAndStart(*offset);
      if (!size) return false;
      const auto [entries, start] = *size;
      const std::uint64_t references = type == kDictionary ? 2 : 1;
      if (entries > (bytes_.size() - start) / referenceSize_ / references) return false;
      for (std::uint64_t index = 0; index < entries * references; ++index) {
        const auto reference = bigEndian(bytes_, start + index * referenceSize_, referenceSize_);
        if (!reference || *reference >= objectCount_) return false;
        if (type == kDictionary && index < entries) {
          if (keyVerdicts[*reference] == kUnchecked) keyVerdicts[*reference] = isReadableKey(*reference) ? kFine : kBad;
          if (keyVerdicts[*reference] == kBad) return false;
        }
        pending.push_back(*reference);
      }
    }
    return true;
  }

 private:
  static constexpr std::uint8_t kUnchecked = 0, kFine = 1, kBad = 2;

  std::optional<std::uint64_t> objectOffset(std::uint64_t object) const {
    const auto offset = bigEndian(bytes_, tableOffset_ + object * offsetSize_, offsetSize_);
    if (!offset || *offset >= tableOffset_) return std::nullopt;
    return offset;
  }

  // The number of entries of the object at `offset`, and where they start:
  // small counts sit in the marker, larger ones in an integer after it.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> sizeAndStart(std::uint64_t offset) const {
    const unsigned small = static_cast<unsigned char>(bytes_[offset]) & 0xF;
    if (small != 0xF) return std::pair{std::uint64_t{small}, offset + 1};
    if (offset + 1 >= bytes_.size()) return std::nullopt;
    const unsigned marker = static_cast<unsigned char>(bytes_[offset + 1]);
    if ((marker >> 4) != 0x1) return std::nullopt;
    const std::uint64_t width = std::uint64_t{1} << (marker & 0xF);
    const auto count = bigEndian(bytes_, offset + 2, width);
    if (!count) return std::nullopt;
    return std::pair{*count, offset + 2 + width};
  }

  bool isReadableKey(std::uint64_t object) const {
    const auto offset = objectOffset(object);
    if (!offset) return false;
    constexpr unsigned kUtf16Text = 0x6;
    if ((static_cast<unsigned char>(bytes_[*offset]) >> 4) != kUtf16Text) return true;
    const auto size = sizeAndStart(*offset);
    if (!size) return false;
    const auto [units, start] = *size;
    if (units > (bytes_.size() - start) / 2) return false;
    for (std::uint64_t unit = 0; unit < units; ++unit) {
      if (bytes_[start + 2 * unit] == '\0' && bytes_[start + 2 * unit + 1] == '\0') return false;
    }
    return true;
  }

  std::string_view bytes_;
  std::uint64_t offsetSize_ = 0;
  std::uint64_t referenceSize_ = 0;
  std::uint64_t objectCount_ = 0;
  std::uint64_t tableOffset_ = 0;
};

std::optional<PropertyList> convert(plist_t node, int depth);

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
      int32_t seconds = 0;
      int32_t microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      return PropertyList(Instant::fromUnixSeconds(referenceDateUnixSeconds + seconds + microseconds / 1e6));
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
  if (bytes.starts_with("bplist00") && !BinaryKeyCheck(bytes).keysAreReadable()) return notAPropertyList();
  plist_t raw = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &raw);
  const OwnedPlist root(raw);
  if (!root) return notAPropertyList();
  auto converted = convert(root.get(), 0);
  if (!converted) return notAPropertyList();
  return std::move(*converted);
}

}  // namespace quillon
