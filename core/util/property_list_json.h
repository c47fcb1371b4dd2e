#pragma once

#include <optional>

#include "util/json.h"
#include "util/property_list.h"

namespace quillon {

// A JSON value as a property list and back, for values that both forms hold
// alike: objects and dictionaries, arrays, texts, booleans, integers (in
// the signed 64-bit range) and reals. Absent when the value holds what the
// other form lacks: null or an integer past that range in JSON, a date, data or a
// real that is not finite in a property list.
std::optional<PropertyList> propertyListValue(const Json& value);
std::optional<Json> jsonValue(const PropertyList& value);

}  // namespace quillon
