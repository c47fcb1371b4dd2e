#include "schedule/backup_schedule.h"

namespace quillon {

std::string_view BackupSchedule::rawValue(Mode mode) {
  switch (mode) {
    case Mode::interval: return "interval";
    case Mode::calendar: return "calendar";
  }
  return "interval";
}

std::optional<BackupSchedule::Mode> BackupSchedule::modeFromRawValue(std::string_view text) {
  for (const Mode mode : allModes) {
    if (rawValue(mode) == text) return mode;
  }
  return std::nullopt;
}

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

Expected<BackupSchedule::Mode> readMode(const Json& object) {
  const auto text = json::stringMember(object, "mode");
  if (!text) return std::unexpected(text.error());
  const auto mode = BackupSchedule::modeFromRawValue(*text);
  if (!mode) return failure("Cannot initialize Mode from invalid String value " + *text);
  return *mode;
}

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

Expected<TimeOfDay> readTime(const Json& object, std::string_view key) {
  const auto member = json::objectMember(object, key);
  if (!member) return std::unexpected(member.error());
  return TimeOfDay::fromJson(**member);
}

}  // namespace

Expected<BackupSchedule> BackupSchedule::fromJson(const Json& value) {
  if (!value.is_object()) return std::unexpected(json::typeMismatch("BackupSchedule", "an object"));
  BackupSchedule schedule;
  std::optional<Error> error;
  using json::take;
  take(json::boolMember(value, "isEnabled"), schedule.isEnabled, error) &&
      take(readMode(value), schedule.mode, error) &&
      take(json::integerMember(value, "intervalHours"), schedule.intervalHours, error) &&
      take(readTimes(value), schedule.times, error) && take(readWeekdays(value), schedule.weekdays, error) &&
      take(json::boolMember(value, "requiresPower"), schedule.requiresPower, error) &&
      take(json::boolMember(value, "waitsForIdle"), schedule.waitsForIdle, error) &&
      take(json::integerMember(value, "idleMinutes"), schedule.idleMinutes, error) &&
      take(json::boolMember(value, "hasQuietHours"), schedule.hasQuietHours, error) &&
      take(readTime(value, "quietStart"), schedule.quietStart, error) &&
      take(readTime(value, "quietEnd"), schedule.quietEnd, error);
  if (error) return std::unexpected(*error);
  return schedule;
}

}  // namespace quillon
