/*
 * Turns a property list value into XML text held in memory. propertyListXml runs a Writer over the
 * value: write picks the put overload for the held type, and the container overloads call write
 * again for their members, so the recursion is as deep as the value nests. The overloads append
 * lines to one shared buffer in document order. Strings and keys go through escaped, which can
 * refuse them; the first refusal passes up through the callers, ends the walk and discards the
 * partial text.
 */
#include "util/property_list_xml.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "util/iso8601.h"
#include "util/json.h"
#include "util/utf8.h"

namespace quillon {

namespace {

// Ends with the plist element open; propertyListXml appends the closing tag.
constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

std::unexpected<Error> refuse(std::string_view why) {
  return std::unexpected(Error{"Couldn't write a property list: " + std::string(why)});
}

// `text` as the content of an element. A carriage return is written as a
// reference, since a reader turns a literal one into a line feed.
std::optional<std::string> escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto point = decodeUtf8(text);
    if (!point) return std::nullopt;
    const char32_t c = point->value;
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF) return std::nullopt;
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      // XML forbids a literal "]]>" in content, so escaping every '>' rules that sequence out.
      case '>':
        out += "&gt;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        out.append(text.substr(0, point->length));
    }
    text.remove_prefix(point->length);
  }
  return out;
}

std::string base64(std::string_view bytes) {
  static constexpr std::string_view digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
    std::uint32_t group = 0;
    for (std::size_t index = 0; index < 3; ++index) {
      // Bytes missing from the last group count as zero, so the shifts below work on 24 bits in
      // every round.
      const auto byte = index < count ? static_cast<unsigned char>(bytes[at + index]) : 0U;
      group = (group << 8) | byte;
    }
    for (std::size_t index = 0; index < 4; ++index) {
      // A group of `count` bytes fills count + 1 digits, and '=' pads the rest. The single byte
      // 0x4D makes the group 0x4D0000, whose first two digits are 19 and 16: "TQ==".
      out += index <= count ? digits[(group >> (18 - 6 * index)) & 0x3F] : '=';
    }
  }
  return out;
}

// nlohmann/json's writer gives the shortest decimal form that reads back
// exactly, in any locale; the finite doubles only.
std::string realText(double value) {
  // JSON has no form for NaN or the infinities, and dump() would write "null" for them.
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "+infinity" : "-infinity";
  return Json(value).dump();
}

class Writer {
 public:
  // The generic lambda passes the held value with its exact type, so a bool, an integer and a
  // double each reach their own overload without conversion.
  Expected<void> write(const PropertyList& value, std::size_t depth) {
    return std::visit([&](const auto& held) { return put(held, depth); }, value.value());
  }

  std::string take() && { return std::move(out_); }

 private:
  void line(std::size_t depth, std::string_view text) {
    out_.append(depth, '\t');
    out_ += text;
    out_ += '\n';
  }
  Expected<void> element(std::size_t depth, std::string_view tag, std::string_view text) {
    const auto content = escaped(text);
    if (!content) return refuse("the text \"" + std::string(visibleSample(text)) + "\" is not one XML can hold");
    line(depth, "<" + std::string(tag) + ">" + *content + "</" + std::string(tag) + ">");
    return {};
  }
  // The cut counts bytes and can split a character, and the text may be malformed anyway, so the
  // strict decoder won't do here.
  static std::string visibleSample(std::string_view text) { return decodeUtf8Replacing(text.substr(0, 40)); }

  Expected<void> put(const PropertyList::Dictionary& dictionary, std::size_t depth) {
    if (dictionary.empty()) {
      line(depth, "<dict/>");
      return {};
    }
    line(depth, "<dict>");
    for (const auto& [key, member] : dictionary) {
      // A reader pairs keys with values by position alone, so each key must come directly before
      // its value.
      if (auto written = element(depth + 1, "key", key); !written) return written;
      if (auto written = write(member, depth + 1); !written) return written;
    }
    line(depth, "</dict>");
    return {};
  }
  Expected<void> put(const PropertyList::Array& array, std::size_t depth) {
    if (array.empty()) {
      line(depth, "<array/>");
      return {};
    }
    line(depth, "<array>");
    for (const PropertyList& item : array) {
      if (auto written = write(item, depth + 1); !written) return written;
    }
    line(depth, "</array>");
    return {};
  }
  Expected<void> put(const std::string& text, std::size_t depth) { return element(depth, "string", text); }
  Expected<void> put(std::int64_t number, std::size_t depth) {
    line(depth, "<integer>" + std::to_string(number) + "</integer>");
    return {};
  }
  Expected<void> put(double number, std::size_t depth) {
    line(depth, "<real>" + realText(number) + "</real>");
    return {};
  }
  Expected<void> put(bool flag, std::size_t depth) {
    line(depth, flag ? "<true/>" : "<false/>");
    return {};
  }
  Expected<void> put(Instant at, std::size_t depth) {
    const auto text = iso8601Text(at);
    if (!text) return refuse("a date outside the years 0001 to 9999");
    line(depth, "<date>" + *text + "</date>");
    return {};
  }
  Expected<void> put(const PropertyList::Data& data, std::size_t depth) {
    // Needs no escaping: the Base64 alphabet holds neither '&' nor '<'.
    line(depth, "<data>" + base64(data.bytes) + "</data>");
    return {};
  }

  std::string out_;
};

}  // namespace

Expected<std::string> propertyListXml(const PropertyList& value) {
  Writer writer;
  if (auto written = writer.write(value, 0); !written) return std::unexpected(written.error());
  return std::string(kHeader) + std::move(writer).take() + "</plist>\n";
}

}  // namespace quillon
