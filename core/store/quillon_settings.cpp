#include "store/quillon_settings.h"

namespace quillon {

Expected<QuillonSettings> QuillonSettings::fromJson(const Json& value) {
  const auto schedule = json::objectMember(value, "schedule");
  if (!schedule) return std::unexpected(schedule.error());
  auto readSchedule = BackupSchedule::fromJson(**schedule);
  if (!readSchedule) return std::unexpected(readSchedule.error());

  const auto snapshots = json::objectMember(value, "snapshots");
  if (!snapshots) return std::unexpected(snapshots.error());
  auto readPolicy = SnapshotPolicy::fromJson(**snapshots);
  if (!readPolicy) return std::unexpected(readPolicy.error());

  return QuillonSettings{std::move(*readSchedule), *readPolicy};
}

Json toJson(const QuillonSettings& settings) {
  return Json{{"schedule", toJson(settings.schedule)}, {"snapshots", toJson(settings.snapshots)}};
}

}  // namespace quillon
