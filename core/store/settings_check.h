#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/quillon_settings.h"
#include "store/setting_keys.h"
#include "util/json.h"

namespace quillon {


// One thing to say about the settings: where (a member path such as
// "schedule.times[1].hour", or "line 3, column 7" for the file's syntax;
// empty for the file as a whole), what is wrong, and what is allowed (empty
// when there is nothing more to say).
struct SettingsProblem {
  std::string where;
  std::string what;
  std::string allowed;

  bool operator==(const SettingsProblem&) const = default;
};

// Values that the agent accepts but that are almost always mistakes: a count
// or age limit below 1 (every snapshot goes), an interval below 1 hour (a
// backup at every start) or above a year, weekdays outside 1-7 and times no
// clock shows (never match), a calendar schedule without times or weekdays
// (never runs), a free-space goal above `startupCapacity`, the startup
// volume's capacity in bytes (every snapshot goes; not checked when absent,
// unknown). Limits are checked whether or not their switch is on, since
// switching it on later would act on them. Empty when there is nothing to say.
std::vector<SettingsProblem> checkSettings(const QuillonSettings& settings,
                                           std::optional<std::int64_t> startupCapacity = std::nullopt);

// What keeps `value` from being the member `key` of "settings.json" (a
// mistyped value, a time without "hour"), each named by its path; empty when
// it has the member's form. Ranges are left to checkSettings.
std::vector<SettingsProblem> memberShapeProblems(const SettingKey& key, const Json& value);

// Where and why `text` is not JSON ("line 3, column 7"); for a text that
// parses, a problem of the whole text.
SettingsProblem jsonSyntaxProblem(std::string_view text);

// The text of "settings.json" read as the agent reads it, and everything
// worth saying about it.
struct SettingsReading {
  // Absent when the agent cannot read the text and so uses the defaults.
  std::optional<QuillonSettings> settings;
  // Why the text cannot be read (its syntax error with line and column, or
  // each missing, mistyped or invalid member); members the agent ignores; and
  // checkSettings's problems.
  std::vector<SettingsProblem> problems;
};
SettingsReading readSettings(std::string_view text, std::optional<std::int64_t> startupCapacity = std::nullopt);

// The file at `path`: absent when there is none; a file that exists but
// cannot be read (no permission, a FIFO or a device in its place, more than
// Store::readLimit bytes) is a reading without settings whose one problem
// says why.
std::optional<SettingsReading> readSettingsFile(const std::filesystem::path& path,
                                               std::optional<std::int64_t> startupCapacity = std::nullopt);

}  // namespace quillon
