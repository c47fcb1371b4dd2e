/*
 * Builds, extends and reads the binary preferences file through libplist. Writing starts from an
 * empty tree, while recording a backup loads the existing one, changes it in place and writes it
 * back, so keys it doesn't touch survive. Both finish in writeFileAtomically, and failures reach
 * the caller as error text. A node belongs to the root once attached, so the raw plist_t pointers
 * taken from a tree are borrowed and valid only while its root lives.
 */
#include "preferences_file.h"

#include <cstdint>

#include "plist_node.h"

namespace tmsim {
namespace {

// The node comes back without an owner, so the caller has to attach it to a tree. "SnapshotDates"
// is present from the start, which lets writePreferences append to it without a check.
plist_t destinationNode(const Destination& destination) {
  plist_t node = plist_new_dict();
  plist_dict_set_item(node, "DestinationID", plist_new_string(destination.id.c_str()));
  plist_dict_set_item(node, "LastKnownVolumeName", plist_new_string(destination.name.c_str()));
  plist_dict_set_item(node, "SnapshotDates", plist_new_array());
  return node;
}

std::expected<PlistNode, std::string> load(const std::filesystem::path& path) {
  const auto bytes = readFile(path);
  if (!bytes) return std::unexpected(bytes.error());
  PlistNode owned = quillon::libplist::read(*bytes);
  // Unparsable bytes and a valid list whose root is, say, an array end in the same error; past
  // this point callers may use the root as a dictionary.
  if (!owned || plist_get_node_type(owned.get()) != PLIST_DICT) {
    return std::unexpected(path.string() + " is not a property-list dictionary");
  }
  return owned;
}

std::string textOf(plist_t node) {
  // A missing node or one of another type reads as empty text. Otherwise the result is copied
  // before OwnedText releases libplist's buffer.
  if (!node || plist_get_node_type(node) != PLIST_STRING) return {};
  char* value = nullptr;
  plist_get_string_val(node, &value);
  const quillon::libplist::OwnedText owned(value);
  return value ? value : "";
}

}  // namespace

std::expected<void, std::string> writePreferences(const std::filesystem::path& path, bool autoBackup,
                                                  const std::vector<Destination>& destinations,
                                                  std::optional<double> lastBackup) {
  PlistNode root(plist_new_dict());
  plist_dict_set_item(root.get(), "AutoBackup", plist_new_bool(autoBackup ? 1 : 0));
  plist_t list = plist_new_array();
  for (const auto& destination : destinations) {
    plist_t node = destinationNode(destination);
    // Comparing addresses singles out the first element itself, even if a later destination has
    // equal fields.
    if (lastBackup && &destination == &destinations.front()) {
      plist_array_append_item(plist_dict_get_item(node, "SnapshotDates"), dateNode(*lastBackup));
    }
    plist_array_append_item(list, node);
  }
  plist_dict_set_item(root.get(), "Destinations", list);
  // Guards front(), which is undefined on an empty vector; without destinations the key is left
  // out.
  if (!destinations.empty()) {
    plist_dict_set_item(root.get(), "LastDestinationID", plist_new_string(destinations.front().id.c_str()));
  }
  return writeFileAtomically(path, toBinary(root.get()));
}

std::expected<void, std::string> recordBackup(const std::filesystem::path& path, const Destination& destination,
                                              double unixSeconds) {
  auto root = load(path);
  if (!root) return std::unexpected(root.error());
  plist_t list = plist_dict_get_item(root->get(), "Destinations");
  if (!list || plist_get_node_type(list) != PLIST_ARRAY) {
    list = plist_new_array();
    plist_dict_set_item(root->get(), "Destinations", list);
  }
  plist_t entry = nullptr;
  for (std::uint32_t i = 0; i < plist_array_get_size(list); ++i) {
    plist_t candidate = plist_array_get_item(list, i);
    if (plist_get_node_type(candidate) == PLIST_DICT &&
        textOf(plist_dict_get_item(candidate, "DestinationID")) == destination.id) {
      entry = candidate;
      break;
    }
  }
  // A destination the file doesn't list yet is added, so its backup is recorded all the same.
  if (!entry) {
    entry = destinationNode(destination);
    plist_array_append_item(list, entry);
  }
  plist_t dates = plist_dict_get_item(entry, "SnapshotDates");
  if (!dates || plist_get_node_type(dates) != PLIST_ARRAY) {
    dates = plist_new_array();
    plist_dict_set_item(entry, "SnapshotDates", dates);
  }
  // Dates are neither sorted nor compared: they stand in call order, and recording one instant
  // twice leaves two entries.
  plist_array_append_item(dates, dateNode(unixSeconds));
  plist_dict_set_item(root->get(), "LastDestinationID", plist_new_string(destination.id.c_str()));
  return writeFileAtomically(path, toBinary(root->get()));
}

std::expected<std::vector<std::pair<std::string, std::vector<double>>>, std::string> readSnapshotDates(
    const std::filesystem::path& path) {
  auto root = load(path);
  if (!root) return std::unexpected(root.error());
  std::vector<std::pair<std::string, std::vector<double>>> result;
  plist_t list = plist_dict_get_item(root->get(), "Destinations");
  // A file without a destinations array gives an empty result; only a failed load is an error.
  if (!list || plist_get_node_type(list) != PLIST_ARRAY) return result;
  for (std::uint32_t i = 0; i < plist_array_get_size(list); ++i) {
    plist_t entry = plist_array_get_item(list, i);
    if (plist_get_node_type(entry) != PLIST_DICT) continue;
    std::vector<double> found;
    plist_t dates = plist_dict_get_item(entry, "SnapshotDates");
    if (dates && plist_get_node_type(dates) == PLIST_ARRAY) {
      for (std::uint32_t j = 0; j < plist_array_get_size(dates); ++j) {
        plist_t date = plist_array_get_item(dates, j);
        if (plist_get_node_type(date) == PLIST_DATE) found.push_back(unixSecondsOf(date));
      }
    }
    result.emplace_back(textOf(plist_dict_get_item(entry, "LastKnownVolumeName")), found);
  }
  return result;
}

}  // namespace tmsim
