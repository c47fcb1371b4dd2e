#include "store/setting_keys.h"

#include <algorithm>
#include <string>
#include <tuple>

namespace quillon {

namespace {

SettingField fieldOf(bool& value) { return {.flag = &value}; }
SettingField fieldOf(std::int64_t& value) { return {.integer = &value}; }
SettingField fieldOf(BackupSchedule::Mode& value) { return {.mode = &value}; }
SettingField fieldOf(TimeOfDay& value) { return {.time = &value}; }
SettingField fieldOf(std::vector<TimeOfDay>& value) { return {.times = &value}; }
SettingField fieldOf(std::set<std::int64_t>& value) { return {.weekdays = &value}; }

// One row: the field at `member` of the schedule or the policy, named as
// the record's JSON form names it.
template <auto member>
SettingField scheduleField(QuillonSettings& settings) {
  return fieldOf(settings.schedule.*member);
}
template <auto member>
SettingField policyField(QuillonSettings& settings) {
  return fieldOf(settings.snapshots.*member);
}
template <auto member>
constexpr SettingKey scheduleKey(std::string_view allowed) {
  return {QuillonSettings::scheduleName, json::nameOf<member>(backupScheduleMembers), allowed, scheduleField<member>};
}
template <auto member>
constexpr SettingKey policyKey(std::string_view allowed) {
  return {QuillonSettings::snapshotsName, json::nameOf<member>(snapshotPolicyMembers), allowed, policyField<member>};
}

}  // namespace

// The interval's row states kLongestIntervalHours in words.
static_assert(kLongestIntervalHours == 8760);

const std::array<SettingKey, 18> settingKeys = {{
    scheduleKey<&BackupSchedule::isEnabled>("true or false"),
    scheduleKey<&BackupSchedule::mode>("interval or calendar"),
    scheduleKey<&BackupSchedule::intervalHours>("1 to 8760"),
    scheduleKey<&BackupSchedule::times>("times of day as HH:MM, separated by commas"),
    scheduleKey<&BackupSchedule::weekdays>("1 (Sunday) to 7 (Saturday) or Sun to Sat, separated by commas"),
    scheduleKey<&BackupSchedule::requiresPower>("true or false"),
    scheduleKey<&BackupSchedule::waitsForIdle>("true or false"),
    scheduleKey<&BackupSchedule::idleMinutes>("0 or more"),
    scheduleKey<&BackupSchedule::hasQuietHours>("true or false"),
    scheduleKey<&BackupSchedule::quietStart>("a time of day as HH:MM"),
    scheduleKey<&BackupSchedule::quietEnd>("a time of day as HH:MM"),
    policyKey<&SnapshotPolicy::isEnabled>("true or false"),
    policyKey<&SnapshotPolicy::limitsCount>("true or false"),
    policyKey<&SnapshotPolicy::maxCount>("1 or more"),
    policyKey<&SnapshotPolicy::limitsAge>("true or false"),
    policyKey<&SnapshotPolicy::maxAgeHours>("1 or more"),
    policyKey<&SnapshotPolicy::keepsFreeSpace>("true or false"),
    policyKey<&SnapshotPolicy::minFreeGB>("0 or more"),
}};

// Every member of both forms is a key.
static_assert(std::tuple_size_v<decltype(settingKeys)> == backupScheduleMembers.size() + snapshotPolicyMembers.size());

std::string SettingKey::path() const { return std::string(group) + "." + std::string(member); }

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
  const auto dot = path.find('.');
  if (dot == std::string_view::npos) return nullptr;
  const auto found = std::ranges::find_if(settingKeys, [&](const SettingKey& key) {
    return key.group == path.substr(0, dot) && key.member == path.substr(dot + 1);
  });
  return found == settingKeys.end() ? nullptr : &*found;
}

}  // namespace quillon
