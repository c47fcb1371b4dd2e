#pragma once

#include <string_view>

#include "schedule/backup_schedule.h"
#include "snapshots/snapshot_policy.h"
#include "util/error.h"
#include "util/json.h"

namespace quillon {

// The user's choices, as the companion application writes them to
// "settings.json". The defaults do nothing.
struct QuillonSettings {
  BackupSchedule schedule;
  SnapshotPolicy snapshots;

  // The names of the two members in the file, and so the first part of
  // every settings key ("schedule.intervalHours").
  static constexpr std::string_view scheduleName = "schedule";
  static constexpr std::string_view snapshotsName = "snapshots";

  // Whether the agent has anything to do: a schedule or a snapshot policy is
  // switched on.
  bool needsAgent() const { return schedule.isEnabled || snapshots.isEnabled; }

  bool operator==(const QuillonSettings&) const = default;

  // Both members are required; either failing fails the whole record.
  static Expected<QuillonSettings> fromJson(const Json& value);
};

Json toJson(const QuillonSettings& settings);

}  // namespace quillon
