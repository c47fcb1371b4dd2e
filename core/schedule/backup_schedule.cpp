#include "schedule/backup_schedule.h"

namespace quillon {

Json toJson(const BackupSchedule& schedule) {
  Json times = Json::array();
  for (const TimeOfDay& time : schedule.times) times.push_back(toJson(time));
  return Json{
      {"isEnabled", schedule.isEnabled},
      {"mode", BackupSchedule::rawValue(schedule.mode)},
      {"intervalHours", schedule.intervalHours},
      {"times", std::move(times)},
      {"weekdays", schedule.weekdays},
      {"requiresPower", schedule.requiresPower},
      {"waitsForIdle", schedule.waitsForIdle},
      {"idleMinutes", schedule.idleMinutes},
      {"hasQuietHours", schedule.hasQuietHours},
      {"quietStart", toJson(schedule.quietStart)},
      {"quietEnd", toJson(schedule.quietEnd)},
  };
}

namespace {

Expected<std::vector<TimeOfDay>> readTimes(const Json& object) {
  const auto array = json::arrayMember(object, "times");
  if (!array) return std::unexpected(array.error());
  std::vector<TimeOfDay> times;
  times.reserve((*array)->size());
  for (const Json& element : **array) {
    auto time = TimeOfDay::fromJson(element);
    if (!time) return std::unexpected(time.error());
    times.push_back(*time);
  }
  return times;
}

Expected<std::set<std::int64_t>> readWeekdays(const Json& object) {
  const auto array = json::arrayMember(object, "weekdays");
  if (!array) return std::unexpected(array.error());
  std::set<std::int64_t> weekdays;
  for (const Json& element : **array) {
    const auto day = json::integer(element, "weekdays");
    if (!day) return std::unexpected(day.error());
    weekdays.insert(*day);
  }
  return weekdays;
}

}  // namespace

Expected<BackupSchedule> BackupSchedule::fromJson(const Json& value) {
  if (!value.is_object()) return std::unexpected(json::typeMismatch("BackupSchedule", "an object"));
  BackupSchedule schedule;
  std::optional<Error> error;
  using json::take;
  take(json::boolMember(value, "isEnabled"), schedule.isEnabled, error) &&
      take(json::caseMember(value, "mode", modeNames, "Mode"), schedule.mode, error) &&
      take(json::integerMember(value, "intervalHours"), schedule.intervalHours, error) &&
      take(readTimes(value), schedule.times, error) && take(readWeekdays(value), schedule.weekdays, error) &&
      take(json::boolMember(value, "requiresPower"), schedule.requiresPower, error) &&
      take(json::boolMember(value, "waitsForIdle"), schedule.waitsForIdle, error) &&
      take(json::integerMember(value, "idleMinutes"), schedule.idleMinutes, error) &&
      take(json::boolMember(value, "hasQuietHours"), schedule.hasQuietHours, error) &&
      take(json::recordMember<TimeOfDay>(value, "quietStart"), schedule.quietStart, error) &&
      take(json::recordMember<TimeOfDay>(value, "quietEnd"), schedule.quietEnd, error);
  if (error) return std::unexpected(*error);
  return schedule;
}

}  // namespace quillon
