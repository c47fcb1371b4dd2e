/*
 * Holds the table of settings keys and the lookups on it. Each row is made from a pointer to a
 * member, which yields both the key's name and the function that finds the field, so the two
 * cannot disagree. Code that has only a path finds its row here and reaches the field through that
 * function, without knowing the field's type beforehand.
 */
#include "store/setting_keys.h"

#include <algorithm>
#include <string>
#include <tuple>

namespace quillon {

namespace {

// Overload resolution picks the pointer to set from the field's type; a field of a new type needs
// an overload here, a pointer in SettingField and a case in kind().
SettingField fieldOf(bool& value) { return {.flag = &value}; }
SettingField fieldOf(std::int64_t& value) { return {.integer = &value}; }
SettingField fieldOf(BackupSchedule::Mode& value) { return {.mode = &value}; }
SettingField fieldOf(TimeOfDay& value) { return {.time = &value}; }
SettingField fieldOf(std::vector<TimeOfDay>& value) { return {.times = &value}; }
SettingField fieldOf(std::set<std::int64_t>& value) { return {.weekdays = &value}; }

// One row: the field that `field` points at in the settings, named as its
// record's JSON form names it.
template <auto field>
SettingField settingsField(QuillonSettings& settings) {
  // The choice is made at compile time, because a member pointer of one record cannot be applied
  // to the other.
  if constexpr (std::is_same_v<json::RecordOf<decltype(field)>, BackupSchedule>) {
    return fieldOf(settings.schedule.*field);
  } else {
    return fieldOf(settings.snapshots.*field);
  }
}
template <auto field>
constexpr SettingKey key(std::string_view allowed) {
  const auto [group, member] = settingName<field>();
  return {group, member, allowed, settingsField<field>};
}

}  // namespace

// The interval's row states kLongestIntervalHours in words.
static_assert(kLongestIntervalHours == 8760);

// The order of the rows shows outside: forced paths are listed in it. A row added here also needs
// the array's size changed, in the header too.
const std::array<SettingKey, 18> settingKeys = {{
    key<&BackupSchedule::isEnabled>("true or false"),
    key<&BackupSchedule::mode>("interval or calendar"),
    key<&BackupSchedule::intervalHours>("1 to 8760"),
    key<&BackupSchedule::times>("times of day as HH:MM, separated by commas"),
    key<&BackupSchedule::weekdays>("1 (Sunday) to 7 (Saturday) or Sun to Sat, separated by commas"),
    key<&BackupSchedule::requiresPower>("true or false"),
    key<&BackupSchedule::waitsForIdle>("true or false"),
    key<&BackupSchedule::idleMinutes>("0 or more"),
    key<&BackupSchedule::hasQuietHours>("true or false"),
    key<&BackupSchedule::quietStart>("a time of day as HH:MM"),
    key<&BackupSchedule::quietEnd>("a time of day as HH:MM"),
    key<&SnapshotPolicy::isEnabled>("true or false"),
    key<&SnapshotPolicy::limitsCount>("true or false"),
    key<&SnapshotPolicy::maxCount>("1 or more"),
    key<&SnapshotPolicy::limitsAge>("true or false"),
    key<&SnapshotPolicy::maxAgeHours>("1 or more"),
    key<&SnapshotPolicy::keepsFreeSpace>("true or false"),
    key<&SnapshotPolicy::minFreeGB>("0 or more"),
}};

// Every member of both forms is a key.
static_assert(std::tuple_size_v<decltype(settingKeys)> == backupScheduleMembers.size() + snapshotPolicyMembers.size());

std::string settingPath(std::string_view group, std::string_view member) {
  return std::string(group) + "." + std::string(member);
}

std::string SettingKey::path() const { return settingPath(group, member); }

// Asks the accessor about a throwaway default record and sees which pointer comes back set.
// Weekdays is what remains when the five others are null, so a new kind must be tested before that
// last return.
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

// Splits at the first dot, so "schedule.mode" is compared as "schedule" and "mode", and a path
// without a dot names no key. The pointer returned is into the table itself and stays valid as
// long as the table does.
const SettingKey* settingKeyNamed(std::string_view path) {
  const auto dot = path.find('.');
  if (dot == std::string_view::npos) return nullptr;
  const auto found = std::ranges::find_if(settingKeys, [&](const SettingKey& key) {
    return key.group == path.substr(0, dot) && key.member == path.substr(dot + 1);
  });
  return found == settingKeys.end() ? nullptr : &*found;
}

}  // namespace quillon
