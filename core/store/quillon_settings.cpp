/*
 * Converts the settings to and from a JSON object with one member for each group, leaving the
 * content of each group to its own record; reading stops at the first group that fails.
 */
#include "store/quillon_settings.h"

namespace quillon {

Expected<QuillonSettings> QuillonSettings::fromJson(const Json& value) {
  QuillonSettings settings;
  std::optional<Error> error;
  using json::take;
  take(json::recordMember<BackupSchedule>(value, scheduleName), settings.schedule, error) &&
      take(json::recordMember<SnapshotPolicy>(value, snapshotsName), settings.snapshots, error);
  if (error) return std::unexpected(*error);
  return settings;
}

Json toJson(const QuillonSettings& settings) {
  return Json{{QuillonSettings::scheduleName, toJson(settings.schedule)},
              {QuillonSettings::snapshotsName, toJson(settings.snapshots)}};
}

}  // namespace quillon
