#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "schedule/time_of_day.h"
#include "util/case_names.h"
#include "util/error.h"
#include "util/json.h"
#include "util/json_members.h"

namespace quillon {

// The user's choices about scheduled backups. Nothing is validated: counts
// may be zero or negative, lists empty, weekdays outside 1-7 (such a day
// never matches). The run-time logic gives each of these a defined meaning.
struct BackupSchedule {
  enum class Mode {
    interval,  // due `intervalHours` after the reference
    calendar,  // due at `times` on `weekdays`
  };
  // "interval", "calendar": the stored form.
  static constexpr CaseNames<Mode, 2> modeNames{{{{Mode::interval, "interval"}, {Mode::calendar, "calendar"}}}};
  static constexpr std::array<Mode, 2> allModes = modeNames.cases();
  static std::string_view rawValue(Mode mode) { return modeNames.textOf(mode); }
  // Exact, case-sensitive match of "interval" or "calendar".
  static std::optional<Mode> modeFromRawValue(std::string_view text) { return modeNames.caseNamed(text); }

  bool isEnabled = false;
  Mode mode = Mode::interval;
  std::int64_t intervalHours = 4;
  std::vector<TimeOfDay> times = {TimeOfDay{12, 30}};       // kept in the user's order
  std::set<std::int64_t> weekdays = {1, 2, 3, 4, 5, 6, 7};  // 1 = Sunday ... 7 = Saturday
  bool requiresPower = false;
  bool waitsForIdle = false;
  std::int64_t idleMinutes = 10;
  bool hasQuietHours = false;
  TimeOfDay quietStart = {9, 0};  // inclusive
  TimeOfDay quietEnd = {17, 0};   // exclusive; earlier than the start means the window spans midnight

  bool operator==(const BackupSchedule&) const = default;

  // All eleven members are required; a missing, null or mistyped member, or
  // an unknown mode, fails the whole schedule. Other members are ignored.
  static Expected<BackupSchedule> fromJson(const Json& value);
};

Json toJson(const BackupSchedule& schedule);

// The schedule's JSON form, member by member in the form's order: the one
// place that names them, for the reader, the writer and the settings' keys.
using BackupScheduleMember = json::Member<BackupSchedule, bool, std::int64_t, BackupSchedule::Mode, TimeOfDay,
                                          std::vector<TimeOfDay>, std::set<std::int64_t>>;
inline constexpr std::array<BackupScheduleMember, 11> backupScheduleMembers = {{
    {"isEnabled", &BackupSchedule::isEnabled},
    {"mode", &BackupSchedule::mode},
    {"intervalHours", &BackupSchedule::intervalHours},
    {"times", &BackupSchedule::times},
    {"weekdays", &BackupSchedule::weekdays},
    {"requiresPower", &BackupSchedule::requiresPower},
    {"waitsForIdle", &BackupSchedule::waitsForIdle},
    {"idleMinutes", &BackupSchedule::idleMinutes},
    {"hasQuietHours", &BackupSchedule::hasQuietHours},
    {"quietStart", &BackupSchedule::quietStart},
    {"quietEnd", &BackupSchedule::quietEnd},
}};

}  // namespace quillon
