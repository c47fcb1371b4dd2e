#include "util/property_list.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "util/property_list_nodes.h"
#include "util/property_list_shape.h"

namespace quillon {
namespace {

// A container being built: its node's entries, the next one to fetch, and
// the values made of those before it.
struct OpenContainer {
  explicit OpenContainer(PropertyListContainer of) : entries(std::move(of)) {}

  PropertyListContainer entries;
  std::size_t next = 0;
  PropertyList::Dictionary dictionary;
  PropertyList::Array array;

  // Takes the value of the entry fetched last. Of repeated keys the last
  // wins, as in a dictionary that the platform builds.
  void add(PropertyList value) {
    if (entries.isDictionary) {
      dictionary.insert_or_assign(std::move(entries.keys[next - 1]), std::move(value));
    } else {
      array.push_back(std::move(value));
    }
  }

  PropertyList finish() {
    return entries.isDictionary ? PropertyList(std::move(dictionary)) : PropertyList(std::move(array));
  }
};

}  // namespace

// Depth first, with the open containers on a stack of our own: [a, [b, c]]
// opens the outer array, adds a, opens the inner one, adds b and c, closes
// it into the outer one, then closes that.
std::optional<PropertyList> buildPropertyList(PropertyListNode root, PropertyListFetch fetch, std::size_t maxValues) {
  if (maxValues == 0) return std::nullopt;
  auto content = fetch(root);
  if (std::holds_alternative<PropertyListRefusal>(content)) return std::nullopt;
  if (auto* value = std::get_if<PropertyList>(&content)) return std::move(*value);
  std::vector<OpenContainer> path;
  path.emplace_back(std::move(std::get<PropertyListContainer>(content)));
  std::size_t values = 1;
  while (true) {
    OpenContainer& open = path.back();
    if (open.next == open.entries.items.size()) {
      PropertyList done = open.finish();
      path.pop_back();
      if (path.empty()) return done;
      path.back().add(std::move(done));
      continue;
    }
    if (++values > maxValues) return std::nullopt;
    auto child = fetch(open.entries.items[open.next++]);
    if (std::holds_alternative<PropertyListRefusal>(child)) return std::nullopt;
    if (auto* value = std::get_if<PropertyList>(&child)) {
      open.add(std::move(*value));
      continue;
    }
    if (path.size() == kMaxPropertyListNesting) return std::nullopt;
    path.emplace_back(std::move(std::get<PropertyListContainer>(child)));
  }
}

PropertyList propertyListDate(double secondsSinceReferenceDate) {
  constexpr double kReferenceDateUnixSeconds = 978307200;  // 2001-01-01T00:00:00Z
  constexpr double kFirst = -63113904000.0;                // 0001-01-01T00:00:00Z
  constexpr double kEnd = 252423993600.0;                  // 10000-01-01T00:00:00Z
  const double seconds = secondsSinceReferenceDate;
  if (!(seconds >= kFirst && seconds < kEnd)) return PropertyList(PropertyList::Data{});  // NaN too
  return PropertyList(Instant::fromUnixSeconds(kReferenceDateUnixSeconds + seconds));
}

const PropertyList* entry(const PropertyList::Dictionary& dictionary, std::string_view key) {
  const auto found = dictionary.find(std::string(key));
  return found == dictionary.end() ? nullptr : &found->second;
}

Expected<PropertyList> parsePropertyList(std::string_view bytes) {
  // The wording is the platform's own for bytes that are not a property list.
  const auto notAPropertyList = [] {
    return failure("The data couldn\u2019t be read because it isn\u2019t in the correct format.");
  };
  // Both readers take the length as 32 bits (libplist) or CFIndex; the
  // shape check keeps the two platforms reading the same lists.
  if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) return notAPropertyList();
  // Only the binary and the XML form are read, the XML form in UTF-8 alone,
  // so that both platforms read the same text.
  std::optional<std::string> xml;
  if (!bytes.starts_with("bplist00")) {
    xml = xmlInUtf8(bytes);
    if (!xml || xml->size() > std::numeric_limits<std::uint32_t>::max()) return notAPropertyList();
    bytes = *xml;
  }
  if (!hasReadableShape(bytes)) return notAPropertyList();
  auto list = readPlatformPropertyList(bytes);
  if (!list) return notAPropertyList();
  return std::move(*list);
}

}  // namespace quillon
