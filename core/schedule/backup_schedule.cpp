/*
 * Turns a BackupSchedule into JSON and back. Both directions go through the same table,
 * backupScheduleMembers, with ScheduleReader or ScheduleWriter supplying the conversion for each
 * member type. A failed read comes back as an error value, not a partly filled schedule.
 */
#include "schedule/backup_schedule.h"

namespace quillon {

namespace {

// The last parameter of each overload is unnamed because only its type matters: it selects the
// conversion. The using-declaration keeps the base's overloads visible, which the ones declared
// here would otherwise hide.
struct ScheduleReader : json::PlainReader {
  using json::PlainReader::operator();

  Expected<BackupSchedule::Mode> operator()(const Json& object, std::string_view name,
                                            const BackupSchedule::Mode&) const {
    return json::caseMember(object, name, BackupSchedule::modeNames, "Mode");
  }
  Expected<TimeOfDay> operator()(const Json& object, std::string_view name, const TimeOfDay&) const {
    return json::recordMember<TimeOfDay>(object, name);
  }
  // Keeps the array's order and any repeats; the first element that fails ends the read with its
  // error.
  Expected<std::vector<TimeOfDay>> operator()(const Json& object, std::string_view name,
                                              const std::vector<TimeOfDay>&) const {
    const auto array = json::arrayMember(object, name);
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
  // Repeats collapse and order is lost in the set: [5, 1, 5] reads as {1, 5}.
  Expected<std::set<std::int64_t>> operator()(const Json& object, std::string_view name,
                                              const std::set<std::int64_t>&) const {
    const auto array = json::arrayMember(object, name);
    if (!array) return std::unexpected(array.error());
    std::set<std::int64_t> weekdays;
    for (const Json& element : **array) {
      const auto day = json::integer(element, name);
      if (!day) return std::unexpected(day.error());
      weekdays.insert(*day);
    }
    return weekdays;
  }
};

struct ScheduleWriter : json::PlainWriter {
  using json::PlainWriter::operator();

  Json operator()(BackupSchedule::Mode mode) const { return BackupSchedule::rawValue(mode); }
  Json operator()(const TimeOfDay& time) const { return toJson(time); }
  Json operator()(const std::vector<TimeOfDay>& times) const {
    // Starts as an explicit array so that an empty list is written as [], not null.
    Json array = Json::array();
    for (const TimeOfDay& time : times) array.push_back(toJson(time));
    return array;
  }
  Json operator()(const std::set<std::int64_t>& weekdays) const { return weekdays; }
};

}  // namespace

Json toJson(const BackupSchedule& schedule) {
  return json::writeMembers(schedule, backupScheduleMembers, ScheduleWriter());
}

Expected<BackupSchedule> BackupSchedule::fromJson(const Json& value) {
  // Checked first, so a value of the wrong kind is reported against the schedule itself rather
  // than one of its members.
  if (!value.is_object()) return std::unexpected(json::typeMismatch("BackupSchedule", "an object"));
  return json::readMembers(value, backupScheduleMembers, ScheduleReader());
}

}  // namespace quillon
