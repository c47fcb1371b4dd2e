#include "util/json.h"

#include <cmath>
#include <limits>
#include <vector>

#include "util/iso8601.h"
#include "util/utf8.h"

namespace quillon {

namespace {

// nlohmann turns an integer literal beyond the 64-bit range into a rounded
// double, so -9223372036854775809 would read back as the smallest integer.
// This handler sees the literal's text and makes such a number infinite
// instead, which every integer reader then rejects.
class StrictDomBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
 public:
  using json_sax_dom_parser::json_sax_dom_parser;

  bool number_float(double value, const std::string& text) {
    if (text.find_first_of(".eE") == std::string::npos) {
      value = value < 0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    return json_sax_dom_parser::number_float(value, text);
  }
};

}  // namespace

Expected<Json> parseJson(std::string_view text) {
  Json value;
  StrictDomBuilder builder(value, /*allow_exceptions_=*/false);
  const bool parsed = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                      /*strict=*/true);
  if (!parsed || value.is_discarded()) return failure("The data isn't valid JSON");
  return value;
}

namespace {

// The platform's escapes, or (`readable`) those of a text meant for a
// terminal as well as a program: "/" as it is, every control character as
// \uXXXX, and each byte that is not UTF-8 as \ufffd, so that the output is
// valid JSON whatever a string holds.
enum class Escapes { platform, readable };

void appendHex4(std::string& out, char32_t c) {
  static constexpr char hex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += hex[(c >> shift) & 0xF];
}

void appendEscaped(std::string& out, const std::string& text, Escapes escapes) {
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && escapes == Escapes::readable) {
      const auto decoded = decodeUtf8(std::string_view(text).substr(i));
      if (!decoded) {
        appendHex4(out, 0xFFFD);
        ++i;
      } else {
        if (isControlCharacter(decoded->value)) {
          appendHex4(out, decoded->value);
        } else {
          out.append(text, i, decoded->length);
        }
        i += decoded->length;
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '/':
        out += escapes == Escapes::platform ? "\\/" : "/";
        break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || (byte == 0x7F && escapes == Escapes::readable)) {
          appendHex4(out, byte);
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// nlohmann's own dump cannot produce the platform's layout (" : ", "\/"), so
// the two layouts are written here. Objects are std::map-backed and so come
// out sorted by key bytes already. The walk keeps its open containers on a
// stack of its own rather than recursing, so that no nesting, however deep,
// can overflow the call stack. Example: [{"a":1}] opens the array (stack:
// array), writes its element's opening brace (stack: array, object), then
// "a":1, closes the object when its members run out, then the array.
void encode(std::string& out, const Json& root, bool pretty, Escapes escapes) {
  struct Open {
    const Json* container;
    Json::const_iterator next;
  };
  std::vector<Open> open;
  const auto newline = [&] {
    if (!pretty) return;
    out += '\n';
    out.append(open.size() * 2, ' ');
  };
  // Writes a scalar whole, or the opening of a container, which then stays
  // open until its elements have been written.
  const auto begin = [&](const Json& value) {
    switch (value.type()) {
      case Json::value_t::object:
      case Json::value_t::array:
        if (value.empty()) {
          out += value.is_object() ? "{}" : "[]";
        } else {
          out += value.is_object() ? '{' : '[';
          open.push_back({&value, value.cbegin()});
        }
        return;
      case Json::value_t::string:
        appendEscaped(out, value.get_ref<const std::string&>(), escapes);
        return;
      default:
        out += value.dump();
        return;
    }
  };
  begin(root);
  while (!open.empty()) {
    Open& top = open.back();
    const bool object = top.container->is_object();
    if (top.next == top.container->cend()) {
      open.pop_back();
      newline();
      out += object ? '}' : ']';
      continue;
    }
    if (top.next != top.container->cbegin()) out += ',';
    newline();
    const Json& element = *top.next;
    if (object) {
      appendEscaped(out, top.next.key(), escapes);
      out += pretty ? " : " : ":";
    }
    ++top.next;
    begin(element);  // may grow `open`, so `top` is not used after it
  }
}

}  // namespace

std::string encodePretty(const Json& value) {
  std::string out;
  encode(out, value, true, Escapes::platform);
  return out;
}

std::string encodeCompact(const Json& value) {
  std::string out;
  encode(out, value, false, Escapes::platform);
  return out;
}

std::string encodeReadable(const Json& value) {
  std::string out;
  encode(out, value, true, Escapes::readable);
  return out;
}

namespace json {

Error typeMismatch(std::string_view what, std::string_view expected) {
  return Error{"Expected " + std::string(expected) + " for \"" + std::string(what) + "\""};
}

Expected<const Json*> member(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::unexpected(typeMismatch(key, "a member of an object"));
  const auto found = object.find(key);
  if (found == object.end()) return failure("No value for the member \"" + std::string(key) + "\"");
  if (found->is_null()) return failure("The member \"" + std::string(key) + "\" is null");
  return &*found;
}

Expected<const Json*> objectMember(const Json& object, std::string_view key) {
  auto found = member(object, key);
  if (found && !(*found)->is_object()) return std::unexpected(typeMismatch(key, "an object"));
  return found;
}

Expected<const Json*> arrayMember(const Json& object, std::string_view key) {
  auto found = member(object, key);
  if (found && !(*found)->is_array()) return std::unexpected(typeMismatch(key, "an array"));
  return found;
}

Expected<std::int64_t> integer(const Json& value, std::string_view what) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(number);
    }
    return std::unexpected(typeMismatch(what, "an integer within the 64-bit range"));
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // -2^63 is exact as a double; 2^63 is the first value beyond the range.
    if (std::isfinite(number) && std::trunc(number) == number && number >= -9223372036854775808.0 &&
        number < 9223372036854775808.0) {
      return static_cast<std::int64_t>(number);
    }
    return std::unexpected(typeMismatch(what, "an integer"));
  }
  return std::unexpected(typeMismatch(what, "an integer"));
}

Expected<std::int64_t> integerMember(const Json& object, std::string_view key) {
  const auto found = member(object, key);
  if (!found) return std::unexpected(found.error());
  return integer(**found, key);
}

Expected<double> numberMember(const Json& object, std::string_view key) {
  auto found = member(object, key);
  if (!found) return std::unexpected(found.error());
  if (!(*found)->is_number()) return std::unexpected(typeMismatch(key, "a number"));
  return (*found)->get<double>();
}

Expected<bool> boolMember(const Json& object, std::string_view key) {
  auto found = member(object, key);
  if (!found) return std::unexpected(found.error());
  if (!(*found)->is_boolean()) return std::unexpected(typeMismatch(key, "true or false"));
  return (*found)->get<bool>();
}

Expected<std::string> stringMember(const Json& object, std::string_view key) {
  auto found = member(object, key);
  if (!found) return std::unexpected(found.error());
  if (!(*found)->is_string()) return std::unexpected(typeMismatch(key, "a string"));
  return (*found)->get<std::string>();
}

Expected<Instant> date(const Json& value, std::string_view what) {
  if (!value.is_string()) return std::unexpected(typeMismatch(what, "a date text"));
  const auto parsed = parseIso8601(value.get_ref<const std::string&>());
  if (!parsed) return failure("The member \"" + std::string(what) + "\" holds an invalid date");
  return *parsed;
}

Expected<Instant> dateMember(const Json& object, std::string_view key) {
  const auto found = member(object, key);
  if (!found) return std::unexpected(found.error());
  return date(**found, key);
}

Expected<std::optional<Instant>> optionalDateMember(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::unexpected(typeMismatch(key, "a member of an object"));
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::optional<Instant>();
  const auto read = date(*found, key);
  if (!read) return std::unexpected(read.error());
  return std::optional<Instant>(*read);
}

Expected<Json> dateValue(Instant at) {
  auto text = iso8601Text(at);
  if (!text) return failure("The date can't be written in the date form");
  return Json(std::move(*text));
}

}  // namespace json

}  // namespace quillon
