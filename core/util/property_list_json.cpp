/*
 * Converts in both directions by recursion, one call per nested value, building a new tree as the
 * calls return. One direction switches on the JSON type; the other visits the property list's
 * variant with ToJson, whose container overloads call jsonValue again for their members. An absent
 * member makes its container absent too, so a caller gets the whole tree or nothing.
 */
#include "util/property_list_json.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>

namespace quillon {

std::optional<PropertyList> propertyListValue(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      PropertyList::Dictionary dictionary;
      for (const auto& [name, member] : value.items()) {
        auto converted = propertyListValue(member);
        if (!converted) return std::nullopt;
        dictionary.emplace(name, std::move(*converted));
      }
      return PropertyList(std::move(dictionary));
    }
    case Json::value_t::array: {
      PropertyList::Array array;
      array.reserve(value.size());
      for (const Json& item : value) {
        auto converted = propertyListValue(item);
        if (!converted) return std::nullopt;
        array.push_back(std::move(*converted));
      }
      return PropertyList(std::move(array));
    }
    case Json::value_t::string:
      return PropertyList(value.get<std::string>());
    case Json::value_t::boolean:
      return PropertyList(value.get<bool>());
    case Json::value_t::number_integer:
      return PropertyList(value.get<std::int64_t>());
    // The JSON parser stores integers without a minus sign as unsigned, so a plain 5 arrives here.
    // 9223372036854775807 still fits; one more is absent, since the cast would make it negative.
    case Json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
      return PropertyList(static_cast<std::int64_t>(number));
    }
    case Json::value_t::number_float:
      return PropertyList(value.get<double>());
    case Json::value_t::null:
    case Json::value_t::binary:
    case Json::value_t::discarded:
      return std::nullopt;
  }
  return std::nullopt;
}

namespace {

// One overload per alternative of PropertyList::Value; std::visit does not compile for an
// alternative that no overload accepts.
struct ToJson {
  std::optional<Json> operator()(const PropertyList::Dictionary& dictionary) const {
    // Starts as an object, not a default Json, which is null: an empty dictionary must become {}.
    Json object = Json::object();
    for (const auto& [key, member] : dictionary) {
      auto converted = jsonValue(member);
      if (!converted) return std::nullopt;
      object[key] = std::move(*converted);
    }
    return object;
  }
  std::optional<Json> operator()(const PropertyList::Array& array) const {
    Json items = Json::array();
    for (const PropertyList& item : array) {
      auto converted = jsonValue(item);
      if (!converted) return std::nullopt;
      items.push_back(std::move(*converted));
    }
    return items;
  }
  std::optional<Json> operator()(const std::string& text) const { return Json(text); }
  std::optional<Json> operator()(std::int64_t number) const { return Json(number); }
  std::optional<Json> operator()(double number) const {
    // JSON has no notation for NaN or infinity, and the library would write them as null.
    if (!std::isfinite(number)) return std::nullopt;
    return Json(number);
  }
  std::optional<Json> operator()(bool flag) const { return Json(flag); }
  std::optional<Json> operator()(const Instant&) const { return std::nullopt; }
  std::optional<Json> operator()(const PropertyList::Data&) const { return std::nullopt; }
};

}  // namespace

std::optional<Json> jsonValue(const PropertyList& value) { return std::visit(ToJson{}, value.value()); }

}  // namespace quillon
