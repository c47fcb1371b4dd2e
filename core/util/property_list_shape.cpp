#include "util/property_list_shape.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "util/civil_date.h"

namespace quillon {
namespace {

// A big-endian unsigned integer of `width` bytes at `at`. Only the widths
// that every writer uses are read: with any other, this walk could read a
// list differently from the library, so such a list counts as unreadable.
std::optional<std::uint64_t> bigEndian(std::string_view bytes, std::uint64_t at, std::uint64_t width) {
  if (width != 1 && width != 2 && width != 4 && width != 8) return std::nullopt;
  if (at > bytes.size() || bytes.size() - at < width) return std::nullopt;
  std::uint64_t value = 0;
  for (std::uint64_t index = 0; index < width; ++index) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + index]);
  }
  return value;
}

// Walks the object graph of the binary form from its top object, as the
// library does, without building anything.
class BinaryWalk {
 public:
  explicit BinaryWalk(std::string_view bytes) : bytes_(bytes) {}

  bool isReadable() {
    constexpr std::uint64_t kTrailerSize = 32;
    if (bytes_.size() < 8 + kTrailerSize) return true;  // the library refuses it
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
    objects_.assign(objectCount_, Object{});
    return visit(*root);
  }

 private:
  // What the walk knows of one object: whether it has been walked, how many
  // values the library makes of it (each reference to a shared object counts
  // again) and how deeply containers nest in it.
  struct Object {
    enum class State : std::uint8_t { unseen, walking, walked };
    State state = State::unseen;
    enum class Key : std::uint8_t { unchecked, readable, unreadable };
    Key key = Key::unchecked;
    std::uint32_t values = 1;  // at most the list's size, which fits
    std::uint16_t nesting = 0;
  };

  // A container's references: `entries` of them start at `start`, twice as
  // many for a dictionary (its keys, then its values).
  struct Container {
    std::uint64_t object;
    std::uint64_t references;
    std::uint64_t start;
    std::uint64_t keys;
    std::uint64_t next = 0;
  };

  bool visit(std::uint64_t root) {
    // Each value is at least one byte of the list, unless containers are
    // shared; no writer shares them.
    const std::uint64_t maxValues = bytes_.size();
    std::vector<Container> path;
    if (!enter(root, path)) return false;
    while (!path.empty()) {
      Container& container = path.back();
      if (container.next == container.references) {
        Object& object = objects_[container.object];
        std::uint64_t values = 1;
        std::size_t nesting = 1;
        for (std::uint64_t index = 0; index < container.references; ++index) {
          const Object& child = objects_[*reference(container, index)];
          values += child.values;
          nesting = std::max<std::size_t>(nesting, child.nesting + 1);
          if (values > maxValues) return false;
        }
        if (nesting > kMaxPropertyListNesting) return false;
        object.state = Object::State::walked;
        object.values = static_cast<std::uint32_t>(values);
        object.nesting = static_cast<std::uint16_t>(nesting);
        path.pop_back();
        continue;
      }
      const std::uint64_t index = container.next++;
      const auto child = reference(container, index);
      if (!child) return false;
      if (index < container.keys && !isReadableKey(*child)) return false;
      switch (objects_[*child].state) {
        case Object::State::walked:
          break;
        case Object::State::walking:
          return false;  // a cycle: the library refuses it too
        case Object::State::unseen:
          if (!enter(*child, path)) return false;
          break;
      }
    }
    return true;
  }

  // Marks `object` as being walked; a container goes on `path` to have its
  // references walked, anything else is done at once.
  bool enter(std::uint64_t object, std::vector<Container>& path) {
    const auto offset = objectOffset(object);
    if (!offset) return false;
    constexpr unsigned kArray = 0xA, kSet = 0xC, kDictionary = 0xD;
    const unsigned type = static_cast<unsigned char>(bytes_[*offset]) >> 4;
    if (type != kArray && type != kSet && type != kDictionary) {
      objects_[object].state = Object::State::walked;
      return true;
    }
    const auto size = sizeAndStart(*offset);
    if (!size) return false;
    const auto [entries, start] = *size;
    const std::uint64_t perEntry = type == kDictionary ? 2 : 1;
    if (entries > (bytes_.size() - start) / referenceSize_ / perEntry) return false;
    objects_[object].state = Object::State::walking;
    path.push_back({object, entries * perEntry, start, type == kDictionary ? entries : 0});
    return true;
  }

  std::optional<std::uint64_t> reference(const Container& container, std::uint64_t index) const {
    const auto object = bigEndian(bytes_, container.start + index * referenceSize_, referenceSize_);
    if (!object || *object >= objectCount_) return std::nullopt;
    return object;
  }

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

  // A key that the library can hand out: anything but a UTF-16 text holding
  // U+0000 (other kinds of key it refuses on its own).
  bool isReadableKey(std::uint64_t object) {
    Object::Key& verdict = objects_[object].key;
    if (verdict == Object::Key::unchecked) {
      verdict = checkKey(object) ? Object::Key::readable : Object::Key::unreadable;
    }
    return verdict == Object::Key::readable;
  }

  bool checkKey(std::uint64_t object) const {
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
  std::vector<Object> objects_;
};

bool isNameEnd(char c) { return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether the tag whose name starts at `at` is `name`.
bool isTag(std::string_view bytes, std::size_t at, std::string_view name) {
  return bytes.substr(at).starts_with(name) && at + name.size() < bytes.size() && isNameEnd(bytes[at + name.size()]);
}

// A date's text in the one form that property-list writers use,
// "YYYY-MM-DDTHH:MM:SSZ" in UTC, for a real day of the years 0001 to 9999.
// The library reads anything else wrongly (it drops fractions and zones,
// reads other years and junk as some other instant), where the platform
// refuses the list.
bool isStrictDate(std::string_view text) {
  if (text.size() != 20) return false;
  int fields[6] = {};
  std::size_t at = 0;
  for (int field = 0; field < 6; ++field) {
    const std::size_t digits = field == 0 ? 4 : 2;
    for (std::size_t i = 0; i < digits; ++i, ++at) {
      if (text[at] < '0' || text[at] > '9') return false;
      fields[field] = fields[field] * 10 + (text[at] - '0');
    }
    if (text[at++] != "--T::Z"[field]) return false;
  }
  const auto [year, month, day, hour, minute, second] = fields;
  return isCivilDate(year, month, day) && hour <= 23 && minute <= 59 && second <= 59;
}

// The nesting of the XML form, counted from its dict and array tags outside
// comments, character data, declarations and processing instructions; and
// the text of each date tag there, which must be a strict date.
bool isShallowXml(std::string_view bytes) {
  std::size_t nesting = 0;
  std::size_t at = 0;
  const auto skipPast = [&](std::string_view end) {
    const auto found = bytes.find(end, at);
    at = found == std::string_view::npos ? bytes.size() : found + end.size();
  };
  while ((at = bytes.find('<', at)) != std::string_view::npos) {
    const std::string_view rest = bytes.substr(at);
    if (rest.starts_with("<!--")) {
      at += 4;
      skipPast("-->");
    } else if (rest.starts_with("<![CDATA[")) {
      skipPast("]]>");
    } else if (rest.starts_with("<?")) {
      skipPast("?>");
    } else if (rest.starts_with("<!")) {
      skipPast(">");
    } else if (rest.starts_with("</")) {
      if ((isTag(bytes, at + 2, "dict") || isTag(bytes, at + 2, "array")) && nesting > 0) --nesting;
      skipPast(">");
    } else {
      const bool opens = isTag(bytes, at + 1, "dict") || isTag(bytes, at + 1, "array");
      const bool date = isTag(bytes, at + 1, "date");
      skipPast(">");
      const bool closesItself = at >= 2 && bytes[at - 2] == '/';
      if (opens && !closesItself && ++nesting > kMaxPropertyListNesting) return false;
      if (date) {
        const std::size_t end = bytes.find('<', at);
        if (closesItself || end == std::string_view::npos || end + 1 == bytes.size() || bytes[end + 1] != '/' ||
            !isTag(bytes, end + 2, "date") || !isStrictDate(bytes.substr(at, end - at))) {
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace

bool hasReadableShape(std::string_view bytes) {
  return bytes.starts_with("bplist00") ? BinaryWalk(bytes).isReadable() : isShallowXml(bytes);
}

}  // namespace quillon
