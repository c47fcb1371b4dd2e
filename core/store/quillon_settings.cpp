#include "store/quillon_settings.h"

namespace quillon {

Expected<QuillonSettings> QuillonSettings::fromJson(const Json& value) {
  QuillonSettings settings;
  std::optional<Error> error;
  using json::take;
  take(json::recordMember<BackupSchedule>(value, "schedule"), settings.schedule, error) &&
      take(json::recordMember<SnapshotPolicy>(value, "snapshots"), settings.snapshots, error);
  if (error) return std::unexpected(*error);
  return settings;
}

Json toJson(const QuillonSettings& settings) {
  return Json{{"schedule", toJson(settings.schedule)}, {"snapshots", toJson(settings.snapshots)}};
}

}  // namespace quillon
