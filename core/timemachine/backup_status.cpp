#include "timemachine/backup_status.h"

#include <algorithm>

#include "timemachine/plist_values.h"

namespace quillon {

const BackupStatus BackupStatus::idle{};

Expected<BackupStatus> parseStatus(std::string_view data) {
  const auto root = plist::topLevelDictionary(data);
  if (!root) return std::unexpected(root.error());

  static const PropertyList::Dictionary noProgress;
  const auto* nested = entry(*root, "Progress");
  const auto* progressDictionary = nested == nullptr ? nullptr : nested->as<PropertyList::Dictionary>();
  const auto& progress = progressDictionary == nullptr ? noProgress : *progressDictionary;

  // The nested percentage wins whenever it is a number at all, -1 included.
  auto percent = plist::number(entry(progress, "Percent"));
  if (!percent) percent = plist::number(entry(*root, "Percent"));

  BackupStatus status;
  status.running = plist::truthValue(entry(*root, "Running"));
  status.phase = plist::text(entry(*root, "BackupPhase"));
  // No scaling: the tool reports a fraction already. NaN fails the test.
  if (percent && *percent >= 0) status.fraction = std::min(*percent, 1.0);
  status.timeRemaining = plist::number(entry(progress, "TimeRemaining"));
  return status;
}

}  // namespace quillon
