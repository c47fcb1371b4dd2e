#pragma once

#include <cstdint>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "util/case_names.h"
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
// The pretty layout for output that a terminal may show: "/" as it is,
// every control character (see isControlCharacter in util/utf8.h) as
// \uXXXX, and each byte that is not UTF-8 as \ufffd, so that it is valid
// JSON and safe to print whatever its strings hold.
std::string encodeReadable(const Json& value);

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

// A member that names a case of an enumeration by its text in `names`;
// another text fails, naming the enumeration `type`.
template <typename Enum, std::size_t N>
Expected<Enum> caseMember(const Json& object, std::string_view key, const CaseNames<Enum, N>& names,
                          std::string_view type) {
  const auto text = stringMember(object, key);
  if (!text) return std::unexpected(text.error());
  if (const auto value = names.caseNamed(*text)) return *value;
  return failure("Cannot initialize " + std::string(type) + " from invalid String value " + *text);
}

// A member holding an object that `Record::fromJson` reads.
template <typename Record>
Expected<Record> recordMember(const Json& object, std::string_view key) {
  const auto found = objectMember(object, key);
  if (!found) return std::unexpected(found.error());
  return Record::fromJson(**found);
}

// For optional records: absent when missing or null, else read strictly.
template <typename Record>
Expected<std::optional<Record>> optionalRecordMember(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::unexpected(typeMismatch(key, "a member of an object"));
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::optional<Record>();
  auto read = Record::fromJson(*found);
  if (!read) return std::unexpected(read.error());
  return std::optional<Record>(std::move(*read));
}

// Every record is read the same way: one `take` per member, in the order of
// its JSON form, chained with && so that reading stops at the first member
// that fails and keeps its error:
//   std::optional<Error> error;
//   take(boolMember(v, "a"), record.a, error) && take(integerMember(v, "b"), record.b, error);
//   if (error) return std::unexpected(*error);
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
