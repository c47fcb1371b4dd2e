#include "store/setting_keys.h"

#include <algorithm>

namespace quillon {

namespace {

SettingField fieldOf(bool& value) { return {.flag = &value}; }
SettingField fieldOf(std::int64_t& value) { return {.integer = &value}; }
SettingField fieldOf(BackupSchedule::Mode& value) { return {.mode = &value}; }
SettingField fieldOf(TimeOfDay& value) { return {.time = &value}; }
SettingField fieldOf(std::vector<TimeOfDay>& value) { return {.times = &value}; }
SettingField fieldOf(std::set<std::int64_t>& value) { return {.weekdays = &value}; }

// One row's accessor: the field at `member` of the schedule or the policy.
template <auto member>
SettingField scheduleField(QuillonSettings& settings) {
  return fieldOf(settings.schedule.*member);
}
template <auto member>
SettingField policyField(QuillonSettings& settings) {
  return fieldOf(settings.snapshots.*member);
}

}  // namespace

// The interval's row states kLongestIntervalHours in words.
static_assert(kLongestIntervalHours == 8760);

const std::array<SettingKey, 18> settingKeys = {{
    {"schedule.isEnabled", "true or false", scheduleField<&BackupSchedule::isEnabled>},
    {"schedule.mode", "interval or calendar", scheduleField<&BackupSchedule::mode>},
    {"schedule.intervalHours", "1 to 8760", scheduleField<&BackupSchedule::intervalHours>},
    {"schedule.times", "times of day as HH:MM, separated by commas", scheduleField<&BackupSchedule::times>},
    {"schedule.weekdays", "1 (Sunday) to 7 (Saturday) or Sun to Sat, separated by commas",
     scheduleField<&BackupSchedule::weekdays>},
    {"schedule.requiresPower", "true or false", scheduleField<&BackupSchedule::requiresPower>},
    {"schedule.waitsForIdle", "true or false", scheduleField<&BackupSchedule::waitsForIdle>},
    {"schedule.idleMinutes", "0 or more", scheduleField<&BackupSchedule::idleMinutes>},
    {"schedule.hasQuietHours", "true or false", scheduleField<&BackupSchedule::hasQuietHours>},
    {"schedule.quietStart", "a time of day as HH:MM", scheduleField<&BackupSchedule::quietStart>},
    {"schedule.quietEnd", "a time of day as HH:MM", scheduleField<&BackupSchedule::quietEnd>},
    {"snapshots.isEnabled", "true or false", policyField<&SnapshotPolicy::isEnabled>},
    {"snapshots.limitsCount", "true or false", policyField<&SnapshotPolicy::limitsCount>},
    {"snapshots.maxCount", "1 or more", policyField<&SnapshotPolicy::maxCount>},
    {"snapshots.limitsAge", "true or false", policyField<&SnapshotPolicy::limitsAge>},
    {"snapshots.maxAgeHours", "1 or more", policyField<&SnapshotPolicy::maxAgeHours>},
    {"snapshots.keepsFreeSpace", "true or false", policyField<&SnapshotPolicy::keepsFreeSpace>},
    {"snapshots.minFreeGB", "0 or more", policyField<&SnapshotPolicy::minFreeGB>},
}};

SettingKey::Kind SettingKey::kind() const {
  QuillonSettings probe;
  const SettingField target = field(probe);
  if (target.flag) return Kind::flag;
  if (target.integer) return Kind::integer;
  if (target.mode) return Kind::mode;
  if (target.time) return Kind::timeOfDay;
  if (target.times) return Kind::times;
  return Kind::weekdays;
}

const SettingKey* settingKeyNamed(std::string_view path) {
  const auto found = std::ranges::find(settingKeys, path, &SettingKey::path);
  return found == settingKeys.end() ? nullptr : &*found;
}

}  // namespace quillon
