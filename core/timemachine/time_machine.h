#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "snapshots/local_snapshot.h"
#include "timemachine/backup_status.h"
#include "timemachine/destination.h"
#include "timemachine/snapshot_dates.h"
#include "timemachine/time_machine_preferences.h"
#include "timemachine/tool_runner.h"
#include "util/error.h"

// Every query and command of Time Machine that Quillon uses. Each runs the
// tool once (or reads the preferences file) and passes every error on
// unchanged: a launch failure, the tool's failure as a TimeMachineError, or
// a reader's error.
namespace quillon::TimeMachine {

// Where Time Machine's tool and preferences file are, and how long the tool
// may run. Production code uses `standard()`, the build's fixed locations;
// tests point a Setup at stand-ins of their own.
struct Setup {
  std::string toolPath;
  std::string preferencesPath;
  ChildTimeLimit timeLimit = BuildLocations::toolTimeLimit;
  // Called with the tool's sub-command when the tool has kept the caller
  // waiting for waitingNoticeAfter; nothing when empty.
  std::function<void(const std::string& command)> whileWaiting{};

  static Setup standard();
};

inline constexpr std::chrono::milliseconds waitingNoticeAfter{1000};

// "status" "-X", read by parseStatus.
Expected<BackupStatus> status(const Setup& setup = Setup::standard());
// "destinationinfo" "-X", read by parseDestinations.
Expected<std::vector<Destination>> destinations(const Setup& setup = Setup::standard());
// The preferences file, read by parsePreferences.
Expected<TimeMachinePreferences> preferences(const Setup& setup = Setup::standard());

// "listlocalsnapshotdates" "/": the startup volume's local snapshots, their
// stamps read with `calendar`, newest first, by parseSnapshotDates. Lines
// that are not date stamps are skipped, so only the command itself can fail.
Expected<std::vector<LocalSnapshot>> snapshots(const Calendar& calendar, const Setup& setup = Setup::standard());
// "deletelocalsnapshots" <stamp>: success means that snapshot was deleted.
// Named for the tool's command word, which C++ reserves.
Expected<void> deleteSnapshot(const LocalSnapshot& snapshot, const Setup& setup = Setup::standard());

// "startbackup" "--auto": success means a backup was started.
Expected<void> startBackup(const Setup& setup = Setup::standard());
// "stopbackup": success means the running backup was stopped.
Expected<void> stopBackup(const Setup& setup = Setup::standard());
// "thinlocalsnapshots" "/" <bytes in decimal> "4": success means the request
// to reclaim that many bytes on the startup volume was accepted.
Expected<void> thin(std::int64_t bytes, const Setup& setup = Setup::standard());

}  // namespace quillon::TimeMachine
