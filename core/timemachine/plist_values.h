#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"
#include "util/property_list.h"

// The shared rules by which the Time Machine readers take values out of a
// property list: lenient about content, strict about shape.
namespace quillon::plist {

// The top-level dictionary of `data`. Bytes that are not a property list
// pass on the reader's error; any other top level fails with
// "Unexpected output from tmutil".
Expected<PropertyList::Dictionary> topLevelDictionary(std::string_view data);

// The value as a real number: a number or a boolean (true is 1) as it is; a
// text as strtod reads it in the C locale when it consumes the whole text
// and does not start with white space; absent for anything else.
std::optional<double> number(const PropertyList* value);

// True for the boolean true or a non-zero number (NaN is false); false for
// anything else, texts included.
bool truthValue(const PropertyList* value);

// The text, when the value is one.
std::optional<std::string> text(const PropertyList* value);

// The dictionaries of `value` when it is an array whose every element is a
// dictionary; empty otherwise, even if only one element is of another type.
std::vector<const PropertyList::Dictionary*> dictionaries(const PropertyList* value);

}  // namespace quillon::plist
