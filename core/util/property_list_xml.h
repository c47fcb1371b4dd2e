#pragma once

#include <string>

#include "util/error.h"
#include "util/property_list.h"

namespace quillon {

// The XML form of `value`, as the platform's own writers lay it out: the XML
// declaration, Apple's document type, one element per line indented by
// tabs, a dictionary's keys in their byte order. Dates are written to the
// whole second (the form has no fraction), data in Base64 on one line,
// reals in the shortest decimal form that reads back to the same double
// ("nan", "+infinity", "-infinity" for the others). Pure: written to a
// text, not to a file.
//
// Fails when a text (a string or a key) is not UTF-8 or holds a character
// that XML 1.0 cannot carry (a C0 control other than tab, line feed and
// carriage return, U+FFFE, U+FFFF), or a date lies outside the years 0001
// to 9999: a reader would refuse the list or read another value.
Expected<std::string> propertyListXml(const PropertyList& value);

}  // namespace quillon
