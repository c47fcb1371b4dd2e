#include "util/property_list_shape.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "util/civil_date.h"
#include "util/utf8.h"

namespace quillon {
namespace {

// A big-endian unsigned integer of `width` bytes at `at`: 1 to 8, as both
// readers take for offsets and references (libplist writes 3-byte offsets
// for lists between 64 KiB and 16 MiB); numbers come in powers of two.
std::optional<std::uint64_t> bigEndian(std::string_view bytes, std::uint64_t at, std::uint64_t width) {
  if (width == 0 || width > 8) return std::nullopt;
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
    // Too short for a trailer: the magic alone, which Core Foundation would
    // read as an OpenStep text.
    if (bytes_.size() < 8 + kTrailerSize) return false;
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
    keyIds_.assign(objectCount_, kUncheckedKey);
    return visit(*root);
  }

 private:
  // What the walk knows of one object: whether it has been walked, how many
  // values the library makes of it (each reference to a shared object counts
  // again) and how deeply containers nest in it.
  struct Object {
    enum class State : std::uint8_t { unseen, walking, walked };
    State state = State::unseen;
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

  // The kinds of object, by the high half of their marker byte.
  static constexpr unsigned kSingle = 0x0, kInteger = 0x1, kReal = 0x2, kDate = 0x3, kData = 0x4, kAsciiText = 0x5,
                            kUtf16Text = 0x6, kUid = 0x8, kArray = 0xA, kDictionary = 0xD;

  // Marks `object` as being walked; a container goes on `path` to have its
  // references walked, anything else is checked and done at once.
  bool enter(std::uint64_t object, std::vector<Container>& path) {
    const auto offset = objectOffset(object);
    if (!offset) return false;
    const unsigned type = static_cast<unsigned char>(bytes_[*offset]) >> 4;
    if (type != kArray && type != kDictionary) {
      objects_[object].state = Object::State::walked;
      return isReadableLeaf(*offset);
    }
    const auto size = sizeAndStart(*offset);
    if (!size) return false;
    const auto [entries, start] = *size;
    const std::uint64_t perEntry = type == kDictionary ? 2 : 1;
    if (start > bytes_.size() || entries > (bytes_.size() - start) / referenceSize_ / perEntry) return false;
    objects_[object].state = Object::State::walking;
    path.push_back({object, entries * perEntry, start, type == kDictionary ? entries : 0});
    return hasDistinctTextKeys(path.back());
  }

  // Whether the object at `offset`, no container, is a value that both
  // readers read alike: no null, set or fill byte, no integer beyond the
  // signed 64-bit range, and text that is text.
  bool isReadableLeaf(std::uint64_t offset) const {
    const unsigned marker = static_cast<unsigned char>(bytes_[offset]);
    switch (marker >> 4) {
      case kSingle:
        return marker == 0x08 || marker == 0x09;  // false and true
      case kInteger: {
        // 1, 2 and 4 bytes are unsigned, 8 signed; both readers take the
        // low 8 of 16 bytes as unsigned, so the high 8 must be zero and the
        // value within the signed range.
        const unsigned width = 1u << (marker & 0xF);
        if (width > 16 || bytes_.size() - offset - 1 < width) return false;
        if (width < 16) return true;
        const std::string_view high = bytes_.substr(offset + 1, 8);
        return std::all_of(high.begin(), high.end(), [](char byte) { return byte == '\0'; }) &&
               static_cast<unsigned char>(bytes_[offset + 9]) < 0x80;
      }
      case kReal:
        return marker == 0x22 || marker == 0x23;  // 4 and 8 bytes
      case kDate:
        return marker == 0x33;
      case kData:
      case kUid:
        return true;
      case kAsciiText:
      case kUtf16Text:
        return textAt(offset, true).has_value();
      default:
        return false;  // a set, or a marker that no writer uses
    }
  }

  // The text object at `offset` in UTF-8; absent when the object is no text,
  // does not fit in the list, or is not text: an ASCII byte past 0x7F, a
  // lone UTF-16 surrogate, or, unless `withNul`, U+0000 (libplist's key
  // getter fails an assertion on it, and the two readers cut keys there
  // differently).
  std::optional<std::string> textAt(std::uint64_t offset, bool withNul) const {
    const unsigned kind = static_cast<unsigned char>(bytes_[offset]) >> 4;
    if (kind != kAsciiText && kind != kUtf16Text) return std::nullopt;
    const std::uint64_t unit = kind == kUtf16Text ? 2 : 1;
    const auto size = sizeAndStart(offset);
    if (!size) return std::nullopt;
    const auto [units, start] = *size;
    if (start > bytes_.size() || units > (bytes_.size() - start) / unit) return std::nullopt;
    const std::string_view raw = bytes_.substr(start, units * unit);
    if (kind == kAsciiText) {
      const bool ascii = std::all_of(raw.begin(), raw.end(), [&](char byte) {
        return static_cast<unsigned char>(byte) < 0x80 && (withNul || byte != '\0');
      });
      return ascii ? std::optional<std::string>(raw) : std::nullopt;
    }
    std::string text;
    const auto codeUnit = [&](std::uint64_t index) -> char32_t {
      return (static_cast<unsigned char>(raw[2 * index]) << 8) | static_cast<unsigned char>(raw[2 * index + 1]);
    };
    for (std::uint64_t index = 0; index < units; ++index) {
      char32_t value = codeUnit(index);
      if (value >= 0xDC00 && value <= 0xDFFF) return std::nullopt;
      if (value >= 0xD800 && value <= 0xDBFF) {
        if (index + 1 == units) return std::nullopt;
        const char32_t low = codeUnit(++index);
        if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
        value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
      }
      if (value == 0 && !withNul) return std::nullopt;
      appendUtf8(text, value);
    }
    return text;
  }

  // Whether the keys of a dictionary on the path are texts and each is there
  // once. Equal texts count as one key whether written as ASCII or UTF-16,
  // as they do in Core Foundation.
  bool hasDistinctTextKeys(const Container& dictionary) {
    std::vector<std::uint32_t> ids;
    ids.reserve(dictionary.keys);
    for (std::uint64_t index = 0; index < dictionary.keys; ++index) {
      const auto key = reference(dictionary, index);
      if (!key) return false;
      const auto id = keyId(*key);
      if (!id) return false;
      ids.push_back(*id);
    }
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
  }

  // A number for the text of the key object `object`, the same for equal
  // texts; each object is read once, however often it is a key.
  std::optional<std::uint32_t> keyId(std::uint64_t object) {
    std::uint32_t& id = keyIds_[object];
    if (id == kUncheckedKey) {
      const auto offset = objectOffset(object);
      const auto text = offset ? textAt(*offset, false) : std::nullopt;
      id = kUnreadableKey;
      if (text) id = keyIdOfText_.try_emplace(*text, static_cast<std::uint32_t>(keyIdOfText_.size())).first->second;
    }
    if (id == kUnreadableKey) return std::nullopt;
    return id;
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

  std::string_view bytes_;
  std::uint64_t offsetSize_ = 0;
  std::uint64_t referenceSize_ = 0;
  std::uint64_t objectCount_ = 0;
  std::uint64_t tableOffset_ = 0;
  std::vector<Object> objects_;
  // Per object, the number of its text as a key (keyId), or one of these.
  static constexpr std::uint32_t kUncheckedKey = 0xFFFFFFFF, kUnreadableKey = 0xFFFFFFFE;
  std::vector<std::uint32_t> keyIds_;
  std::unordered_map<std::string, std::uint32_t> keyIdOfText_;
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

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

// An integer as writers write it: an optional sign and decimal digits
// without a leading zero, in the signed 64-bit range.
bool isPlainInteger(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.size() > 19 || !std::all_of(text.begin(), text.end(), isDigit)) return false;
  if (text.size() > 1 && text[0] == '0') return false;
  // Of equal length, digits compare as their numbers do.
  return text.size() < 19 || text <= (negative ? "9223372036854775808" : "9223372036854775807");
}

// A real in decimal notation, with an optional exponent, or one of the
// names of infinity and NaN that both readers know.
bool isPlainReal(std::string_view text) {
  for (const std::string_view name : {"nan", "inf", "+inf", "-inf", "infinity", "+infinity", "-infinity"}) {
    if (equalIgnoringCase(text, name)) return true;
  }
  std::size_t at = 0;
  const auto skipDigits = [&] {
    const std::size_t from = at;
    while (at < text.size() && isDigit(text[at])) ++at;
    return at - from;
  };
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t digits = skipDigits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    digits += skipDigits();
  }
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (skipDigits() == 0) return false;
  }
  return at == text.size();
}

// Whether `text`, the whole text of a tag named `name`, is a value of it
// that both readers read alike.
bool isReadableText(std::string_view name, std::string_view text) {
  if (name == "date") return isStrictDate(text);
  if (name == "integer") return isPlainInteger(text);
  return isPlainReal(text);
}

// The nesting of the XML form, counted from its dict and array tags outside
// comments, character data, declarations and processing instructions; the
// text of each date, integer and real tag there, which must be one that
// both readers read alike; and the keys, each of which must stand in a
// dictionary and be followed by its value. libplist drops a key without a
// value and keeps one outside a dictionary as a node that is no value,
// where Core Foundation refuses the first and takes the second for text.
bool isShallowXml(std::string_view bytes) {
  struct Open {
    bool dictionary;
    bool keyPending = false;
  };
  std::vector<Open> open;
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
      if ((isTag(bytes, at + 2, "dict") || isTag(bytes, at + 2, "array")) && !open.empty()) {
        if (open.back().keyPending) return false;
        open.pop_back();
      }
      skipPast(">");
    } else {
      const bool isDictionary = isTag(bytes, at + 1, "dict");
      const bool opens = isDictionary || isTag(bytes, at + 1, "array");
      if (isTag(bytes, at + 1, "key")) {
        if (open.empty() || !open.back().dictionary || open.back().keyPending) return false;
        open.back().keyPending = true;
      } else if (!isTag(bytes, at + 1, "plist") && !open.empty() && open.back().dictionary) {
        if (!open.back().keyPending) return false;
        open.back().keyPending = false;
      }
      std::string_view valueTag;
      for (const std::string_view name : {"date", "integer", "real"}) {
        if (isTag(bytes, at + 1, name)) valueTag = name;
      }
      skipPast(">");
      const bool closesItself = at >= 2 && bytes[at - 2] == '/';
      if (opens && !closesItself) {
        if (open.size() == kMaxPropertyListNesting) return false;
        open.push_back({isDictionary});
      }
      if (!valueTag.empty()) {
        const std::size_t end = bytes.find('<', at);
        if (closesItself || end == std::string_view::npos || end + 1 == bytes.size() || bytes[end + 1] != '/' ||
            !isTag(bytes, end + 2, valueTag) || !isReadableText(valueTag, bytes.substr(at, end - at))) {
          return false;
        }
      }
    }
  }
  return true;
}

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where the encoding's name stands in the XML declaration at the start of
// `text`: its first byte and its length. Absent when there is no such
// declaration or it names no encoding in quotes; the text is then UTF-8.
std::optional<std::pair<std::size_t, std::size_t>> declaredEncoding(std::string_view text) {
  if (!text.starts_with("<?xml") || text.size() < 6 || !isXmlSpace(text[5])) return std::nullopt;
  const std::string_view declaration = text.substr(0, text.find("?>"));
  std::size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return std::nullopt;
  at += 8;
  while (at < declaration.size() && isXmlSpace(declaration[at])) ++at;
  if (at == declaration.size() || declaration[at] != '=') return std::nullopt;
  ++at;
  while (at < declaration.size() && isXmlSpace(declaration[at])) ++at;
  if (at == declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) return std::nullopt;
  const std::size_t end = declaration.find(declaration[at], at + 1);
  if (end == std::string_view::npos) return std::nullopt;
  return std::pair{at + 1, end - at - 1};
}

enum class XmlEncoding { utf8, ascii, latin1 };

std::optional<XmlEncoding> xmlEncodingNamed(std::string_view name) {
  const auto isOneOf = [&](std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view known) { return equalIgnoringCase(name, known); });
  };
  if (isOneOf({"UTF-8", "UTF8"})) return XmlEncoding::utf8;
  if (isOneOf({"US-ASCII", "ASCII"})) return XmlEncoding::ascii;
  if (isOneOf({"ISO-8859-1", "ISO_8859-1", "ISO8859-1", "latin1"})) return XmlEncoding::latin1;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> xmlInUtf8(std::string_view bytes) {
  // A UTF-8 byte-order mark: libplist would take it for text before the
  // first tag.
  const bool marked = bytes.starts_with("\xEF\xBB\xBF");
  if (marked) bytes.remove_prefix(3);
  const auto declared = declaredEncoding(bytes);
  const auto encoding =
      declared ? xmlEncodingNamed(bytes.substr(declared->first, declared->second)) : XmlEncoding::utf8;
  if (!encoding || (marked && encoding == XmlEncoding::latin1)) return std::nullopt;
  std::string text(bytes);
  // The declaration then says what the text has become, for a reader that
  // goes by it.
  if (encoding != XmlEncoding::utf8) text.replace(declared->first, declared->second, "UTF-8");
  if (encoding == XmlEncoding::latin1) {
    std::string converted;
    converted.reserve(text.size() + text.size() / 4);
    for (const char byte : text) appendUtf8(converted, static_cast<unsigned char>(byte));
    text = std::move(converted);
  } else if (encoding == XmlEncoding::ascii && !std::all_of(text.begin(), text.end(), [](char byte) {
               return static_cast<unsigned char>(byte) < 0x80;
             })) {
    return std::nullopt;
  }
  if (!isValidUtf8(text)) return std::nullopt;
  const auto first = std::find_if_not(text.begin(), text.end(), isXmlSpace);
  if (first == text.end() || *first != '<') return std::nullopt;
  return text;
}

bool hasReadableShape(std::string_view bytes) {
  return bytes.starts_with("bplist00") ? BinaryWalk(bytes).isReadable() : isShallowXml(bytes);
}

}  // namespace quillon
