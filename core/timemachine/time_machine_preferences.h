#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "util/error.h"
#include "util/instant.h"

namespace quillon {

// What the Time Machine preferences file says about automatic backups.
struct TimeMachinePreferences {
  bool autoBackup = false;
  std::optional<Instant> lastBackup;  // the latest snapshot date of any destination
  // Every destination's snapshot dates, the dates of completed backups,
  // oldest first, each once.
  std::vector<Instant> backupDates{};

  bool operator==(const TimeMachinePreferences&) const = default;
};

// Reads the preferences file's bytes (binary or XML property list). Fails
// only when they are not a property list or its top level is not a
// dictionary.
Expected<TimeMachinePreferences> parsePreferences(std::string_view data);

}  // namespace quillon
