#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "util/error.h"
#include "util/json.h"

namespace quillon::json {

// One member of a record's JSON form: its name and the field it holds. A
// record whose members are all settings states them once in a table of
// these, in the form's order, and the table serves its reader, its writer
// and the settings' keys alike, so that no name is written twice.
template <typename Record, typename... Types>
struct Member {
  std::string_view name;
  std::variant<Types Record::*...> field;
};

// The record of a pointer to one of its fields: RecordOf<bool Record::*> is
// Record.
template <typename>
struct RecordOfField;
template <typename Record, typename T>
struct RecordOfField<T Record::*> {
  using type = Record;
};
template <typename Field>
using RecordOf = typename RecordOfField<Field>::type;

// The name of the member that holds `field` in `members`. Evaluated while
// compiling, a field that the table lacks does not compile.
template <auto field, typename Record, typename... Types, std::size_t N>
consteval std::string_view nameOf(const std::array<Member<Record, Types...>, N>& members) {
  for (const auto& member : members) {
    // No get_if: the sanitizers' check of its pointer is not a constant
    // expression to GCC.
    if (std::holds_alternative<decltype(field)>(member.field) && std::get<decltype(field)>(member.field) == field) {
      return member.name;
    }
  }
  throw "the field is not a member of the record's JSON form";
}

// The readers and writers of the plain members; a record adds its own
// types by deriving from these and bringing them in with `using`.
struct PlainReader {
  Expected<bool> operator()(const Json& object, std::string_view name, const bool&) const {
    return boolMember(object, name);
  }
  Expected<std::int64_t> operator()(const Json& object, std::string_view name, const std::int64_t&) const {
    return integerMember(object, name);
  }
};
struct PlainWriter {
  Json operator()(bool value) const { return value; }
  Json operator()(std::int64_t value) const { return value; }
};

// Reads every member of the table, in its order, with `read(object, name,
// field)` (the field only chooses the type), and stops at the first that
// fails, as a chain of `take` does.
template <typename Record, typename... Types, std::size_t N, typename Read>
Expected<Record> readMembers(const Json& object, const std::array<Member<Record, Types...>, N>& members,
                             const Read& read) {
  Record record;
  std::optional<Error> error;
  for (const auto& member : members) {
    const bool taken = std::visit(
        [&](auto field) { return take(read(object, member.name, record.*field), record.*field, error); }, member.field);
    if (!taken) return std::unexpected(*error);
  }
  return record;
}

// The object of every member of the table, each written by `write(value)`.
template <typename Record, typename... Types, std::size_t N, typename Write>
Json writeMembers(const Record& record, const std::array<Member<Record, Types...>, N>& members, const Write& write) {
  Json object = Json::object();
  for (const auto& member : members) {
    object[std::string(member.name)] = std::visit([&](auto field) { return write(record.*field); }, member.field);
  }
  return object;
}

}  // namespace quillon::json
