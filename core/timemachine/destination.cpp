/*
 * Turns the tool's property list into destinations, filling in defaults for missing texts rather
 * than failing.
 */
#include "timemachine/destination.h"

#include "timemachine/plist_values.h"

namespace quillon {

Expected<std::vector<Destination>> parseDestinations(std::string_view data) {
  const auto root = plist::topLevelDictionary(data);
  if (!root) return std::unexpected(root.error());

  std::vector<Destination> destinations;
  // One element that is not a dictionary empties the whole list, which still counts as success.
  // The pointers lead into `root`, so it must outlive the loop.
  for (const auto* element : plist::dictionaries(entry(*root, "Destinations"))) {
    destinations.push_back(Destination{
        .id = plist::text(entry(*element, "ID")).value_or(""),
        .name = plist::text(entry(*element, "Name")).value_or("Backup Disk"),
        .kind = plist::text(entry(*element, "Kind")).value_or(""),
        .mountPoint = plist::text(entry(*element, "MountPoint")),
    });
  }
  return destinations;
}

}  // namespace quillon
