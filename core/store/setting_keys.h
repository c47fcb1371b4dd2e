#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "store/quillon_settings.h"

namespace quillon {

// The longest interval a schedule may have: a year. Longer is a slip, and
// far longer gives runs that no date can name.
inline constexpr std::int64_t kLongestIntervalHours = 8760;

// The field of the settings that a key names, as a pointer of its type;
// exactly one of them is set.
struct SettingField {
  bool* flag = nullptr;
  std::int64_t* integer = nullptr;
  BackupSchedule::Mode* mode = nullptr;
  TimeOfDay* time = nullptr;
  std::vector<TimeOfDay>* times = nullptr;
  std::set<std::int64_t>* weekdays = nullptr;
};

// Every member of "settings.json" that a person may change, in one table
// that serves the check, the editor, `quillon set --help`, the shell
// completions and the manual's list: its group and member in the file, whose
// names come from the records' own tables of their JSON forms, what a value
// may be in words, and the field it names in QuillonSettings.
struct SettingKey {
  enum class Kind { flag, integer, mode, timeOfDay, times, weekdays };
  std::string_view group;   // "schedule"
  std::string_view member;  // "intervalHours"
  std::string_view allowed;
  SettingField (*field)(QuillonSettings& settings);

  // "schedule.intervalHours".
  std::string path() const;
  // The form of the value, from the type of the field.
  Kind kind() const;
};
extern const std::array<SettingKey, 18> settingKeys;

// The key of that path; nullptr for none.
const SettingKey* settingKeyNamed(std::string_view path);

// "group.member", the path of a key.
std::string settingPath(std::string_view group, std::string_view member);

// The group and member that name a field of the schedule or of the snapshot
// policy, from the record's table of its JSON form.
template <auto field>
constexpr std::pair<std::string_view, std::string_view> settingName() {
  using Record = json::RecordOf<decltype(field)>;
  if constexpr (std::is_same_v<Record, BackupSchedule>) {
    return {QuillonSettings::scheduleName, json::nameOf<field>(backupScheduleMembers)};
  } else {
    static_assert(std::is_same_v<Record, SnapshotPolicy>, "a key is a field of the schedule or of the policy");
    return {QuillonSettings::snapshotsName, json::nameOf<field>(snapshotPolicyMembers)};
  }
}

// settingPath<&BackupSchedule::intervalHours>() is "schedule.intervalHours".
template <auto field>
std::string settingPath() {
  const auto [group, member] = settingName<field>();
  return settingPath(group, member);
}

}  // namespace quillon
