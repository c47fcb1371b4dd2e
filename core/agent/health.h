#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "agent/outside.h"
#include "agent/service_manager.h"
#include "store/backup_pause.h"
#include "store/managed_settings.h"
#include "store/settings_check.h"
#include "store/store.h"
#include "util/instant.h"

namespace quillon {

// The backup starts that failed one after another, newest first in the log:
// how many, the first of them, and the reason the latest gave.
struct FailedStarts {
  std::size_t count = 0;
  std::optional<Instant> since;
  std::string latestReason;

  bool operator==(const FailedStarts&) const = default;
};

// How many of the newest log entries are searched for failed starts: the
// failures since the last successful start, when that lies within them.
inline constexpr std::size_t kFailedStartsSearched = 1000;

// The "Couldn't start a backup: ..." entries of the agent that follow its
// last "Started a scheduled backup", from `newestFirst` (as Store::activity
// gives them); other entries between them do not break the row.
FailedStarts failedStarts(const std::vector<ActivityEntry>& newestFirst);

// Everything the health view judges, gathered once from the store, the
// tool, the preferences and the service manager.
struct HealthFacts {
  Instant now{};
  std::filesystem::path settingsPath{};
  std::optional<SettingsReading> settings{};  // absent: there is no settings file
  ManagedReading managed{};                   // the organization's settings, forced over the file's
  QuillonSettings inEffect{};                 // what the agent works with
  Expected<BackupStatus> status{};
  Expected<std::vector<Destination>> destinations{};
  Expected<TimeMachinePreferences> preferences{};
  FailedStarts failedStarts{};
  std::vector<Error> storeProblems{};
  bool storeFolderMade = true;                  // false: the first save makes the store's folder
  std::optional<ServiceStatus> registration{};  // absent where there is no service manager
  std::optional<BackupPause> pause{};           // absent, or one that holds at `now`
  std::optional<BackupPause> pauseAhead{};      // a pause that starts after `now`
};

namespace Agent {

// Reads the facts at `now`. Asks the tool for its status and destinations
// and reads the preferences once each; changes nothing (the store's write
// test leaves no file, and writes nothing where there is no store folder).
HealthFacts healthFacts(const Store& store, Outside& outside, const ServiceManager& service, Instant now);

// The message of the log entry of a successful scheduled start, and the
// opening of that of a failed one, which the reason follows.
inline constexpr std::string_view startedMessage = "Started a scheduled backup";
inline constexpr std::string_view startFailedOpening = "Couldn't start a backup: ";

}  // namespace Agent

}  // namespace quillon
