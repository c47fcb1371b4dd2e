#pragma once

// The seam between the portable reading of property lists
// (property_list.cpp) and the platform's reader (property_list_linux.cpp
// through libplist, property_list_macos.cpp through Core Foundation). The
// platform half parses the bytes into its own tree and tells what each node
// holds; the walk that makes a PropertyList of that tree is portable,
// iterative and bounded, so no input nests the process's stack.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/property_list.h"

namespace quillon {

// A node of the platform's tree (a plist_t or a CFTypeRef), opaque here.
using PropertyListNode = const void*;

// The entries of a dictionary or an array node: for a dictionary, one key
// per item, in the same order.
struct PropertyListContainer {
  bool isDictionary = false;
  std::vector<std::string> keys;
  std::vector<PropertyListNode> items;
};

// A node that holds nothing a value of ours can be (an integer beyond 64
// bits, a text that is not text): the whole list is refused.
struct PropertyListRefusal {};

// What one node holds: a finished value, a container to walk into, or a
// refusal.
using PropertyListNodeContent = std::variant<PropertyList, PropertyListContainer, PropertyListRefusal>;
using PropertyListFetch = PropertyListNodeContent (*)(PropertyListNode);

// The value of the tree under `root`, fetching each node once per
// reference to it. Absent when containers nest deeper than
// kMaxPropertyListNesting or the tree holds more than `maxValues` values
// (containers shared between parents multiply them), or a node is refused.
std::optional<PropertyList> buildPropertyList(PropertyListNode root, PropertyListFetch fetch, std::size_t maxValues);

// The value of a property-list date, which both forms hold as seconds since
// 2001-01-01T00:00:00Z: its instant, or, for NaN and outside the years 0001
// to 9999, which no instant of ours reaches, empty data, which no reader
// takes for a date.
PropertyList propertyListDate(double secondsSinceReferenceDate);

// The platform half: the value of `bytes`, which hasReadableShape has
// accepted; absent when they are not a property list.
std::optional<PropertyList> readPlatformPropertyList(std::string_view bytes);

// The platform half: the value of a node of its own tree that the caller
// holds (a CFPropertyListRef on the Mac, a plist_t on Linux), walked as a
// parsed list is, with at most `maxValues` values; absent as
// buildPropertyList says.
std::optional<PropertyList> platformPropertyListValue(PropertyListNode root, std::size_t maxValues);

}  // namespace quillon
