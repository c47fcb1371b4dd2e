#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/error.h"
#include "util/instant.h"

namespace quillon {

// One value of a property list, as read from XML or binary form. The
// reader's own library stays behind this type.
class PropertyList {
 public:
  using Dictionary = std::map<std::string, PropertyList>;
  using Array = std::vector<PropertyList>;
  struct Data {
    std::string bytes;
    bool operator==(const Data&) const = default;
  };
  // Integers are read as signed 64-bit values; reals as doubles.
  using Value = std::variant<Dictionary, Array, std::string, std::int64_t, double, bool, Instant, Data>;

  PropertyList() = default;
  PropertyList(Value value) : value_(std::move(value)) {}

  const Value& value() const { return value_; }

  template <typename T>
  const T* as() const {
    return std::get_if<T>(&value_);
  }

  bool operator==(const PropertyList&) const = default;

 private:
  Value value_;
};

// The entry `key` of `dictionary`, or nullptr when it has none.
const PropertyList* entry(const PropertyList::Dictionary& dictionary, std::string_view key);

// Reads `bytes` as a property list in XML (UTF-8, or declared ISO-8859-1)
// or binary form. Bytes that are not a property list fail with the
// platform's wording of that error, and so does a list holding a value that
// the two platforms' readers would read differently (property_list_shape.h).
Expected<PropertyList> parsePropertyList(std::string_view bytes);

}  // namespace quillon
