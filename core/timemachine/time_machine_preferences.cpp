/*
 * Merges the snapshot dates of the destinations into one ascending list and tracks the latest on
 * the way. A SnapshotDates value of the wrong shape adds no dates and does not fail the call.
 */
#include "timemachine/time_machine_preferences.h"

#include <algorithm>

#include "timemachine/plist_values.h"

namespace quillon {
namespace {

// The dates of a "SnapshotDates" array, or nothing when any element is not
// a date.
std::vector<Instant> snapshotDates(const PropertyList* value) {
  // A missing key arrives as null and ends like a value of another type: no dates.
  const auto* array = value == nullptr ? nullptr : value->as<PropertyList::Array>();
  if (array == nullptr) return {};
  std::vector<Instant> dates;
  for (const auto& element : *array) {
    const auto* date = element.as<Instant>();
    if (date == nullptr) return {};
    dates.push_back(*date);
  }
  return dates;
}

}  // namespace

Expected<TimeMachinePreferences> parsePreferences(std::string_view data) {
  const auto root = plist::topLevelDictionary(data);
  if (!root) return std::unexpected(root.error());

  TimeMachinePreferences preferences;
  preferences.autoBackup = plist::truthValue(entry(*root, "AutoBackup"));
  for (const auto* destination : plist::dictionaries(entry(*root, "Destinations"))) {
    for (const Instant date : snapshotDates(entry(*destination, "SnapshotDates"))) {
      preferences.lastBackup = later(preferences.lastBackup, date);
      preferences.backupDates.push_back(date);
    }
  }
  // unique drops only neighbouring repeats, so the sort must come first: 3, 1, 3 becomes 1, 3, 3
  // and then 1, 3.
  std::ranges::sort(preferences.backupDates);
  const auto repeated = std::ranges::unique(preferences.backupDates);
  preferences.backupDates.erase(repeated.begin(), repeated.end());
  return preferences;
}

}  // namespace quillon
