/*
 * Joins raw platform values with their fallbacks. Each probe without arguments fetches its value
 * and hands it to its "For" counterpart, which works on that argument alone.
 */
#include "system/system_state.h"

#include "util/saturating.h"

namespace quillon::SystemState {

bool isOnPower() { return isOnPowerFor(SystemSources::providingPowerSourceType()); }

double idleSeconds() { return idleSecondsFor(SystemSources::idleNanoseconds()); }

std::optional<DiskSpace> startupDisk() { return startupDiskFor(SystemSources::startupVolumeFigures()); }

bool isOnPowerFor(const std::optional<std::string>& providingSourceType) {
  return !providingSourceType || *providingSourceType == "AC Power";
}

double idleSecondsFor(std::optional<double> idleNanoseconds) {
  return idleNanoseconds.value_or(0) / 1'000'000'000;
}

std::optional<DiskSpace> startupDiskFor(const std::optional<SystemSources::VolumeFigures>& figures) {
  // Only the name has a default; a single missing figure makes the whole answer absent.
  if (!figures || !figures->total || !figures->available || !figures->availableForImportantUsage) {
    return std::nullopt;
  }
  const std::int64_t available = *figures->available;
  const std::int64_t important = *figures->availableForImportantUsage;
  // With 50 available and 80 for important use, `free` is 50 and `purgeable` 30. An important
  // figure of 40 gives 0, which keeps `purgeable` from going negative.
  return DiskSpace{
      .name = figures->name.value_or("Macintosh HD"),
      .total = *figures->total,
      .free = available,
      .purgeable = important > available ? saturatingSubtract(important, available) : 0,
  };
}

}  // namespace quillon::SystemState
