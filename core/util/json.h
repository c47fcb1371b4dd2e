#pragma once

#include <cstdint>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "util/error.h"
#include "util/instant.h"

namespace quillon {

// The JSON value type of the project. Records convert to and from it; the
// store turns it into bytes with the two writers below.
using Json = nlohmann::json;

// Parses UTF-8 JSON text; fails on malformed JSON, invalid UTF-8 and
// trailing garbage. Never throws.
Expected<Json> parseJson(std::string_view text);

// The platform encoder's pretty layout: two spaces of indent, `"key" : value`,
// members sorted by their UTF-8 bytes at every depth, "/" written as "\/",
// non-ASCII written as raw UTF-8, no final line break.
std::string encodePretty(const Json& value);
// The compact layout: no white space at all, same escapes.
std::string encodeCompact(const Json& value);

// Strict member readers. Each fails when the member is missing, null or of
// the wrong JSON type; the description names the member. An integer member
// accepts a number with a zero fraction (3.0) and rejects a fraction (3.5) or
// a number outside the signed 64-bit range, as the platform's decoder does.
namespace json {

Expected<const Json*> member(const Json& object, std::string_view key);
Expected<const Json*> objectMember(const Json& object, std::string_view key);
Expected<const Json*> arrayMember(const Json& object, std::string_view key);
Expected<std::int64_t> integerMember(const Json& object, std::string_view key);
Expected<double> numberMember(const Json& object, std::string_view key);
Expected<bool> boolMember(const Json& object, std::string_view key);
Expected<std::string> stringMember(const Json& object, std::string_view key);
Expected<Instant> dateMember(const Json& object, std::string_view key);
// For optional members: absent when missing or null, else read strictly.
Expected<std::optional<Instant>> optionalDateMember(const Json& object, std::string_view key);

// The value forms on their own, for array elements.
Expected<std::int64_t> integer(const Json& value, std::string_view what);
Expected<Instant> date(const Json& value, std::string_view what);

// The store's date form as a JSON string; fails for an instant the form
// cannot hold.
Expected<Json> dateValue(Instant at);

Error typeMismatch(std::string_view what, std::string_view expected);

// Moves a value that was read into a record's field, or keeps the error, so a
// record reads as a chain that stops at the first failing member:
//   std::optional<Error> error;
//   take(boolMember(v, "a"), record.a, error) && take(integerMember(v, "b"), record.b, error);
template <typename T, typename Field>
bool take(Expected<T>&& read, Field& field, std::optional<Error>& error) {
  if (!read) {
    error = std::move(read.error());
    return false;
  }
  field = std::move(*read);
  return true;
}

}  // namespace json

}  // namespace quillon
