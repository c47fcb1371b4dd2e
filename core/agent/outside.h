#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/cleanup.h"
#include "timemachine/backup_status.h"
#include "timemachine/destination.h"
#include "timemachine/time_machine_preferences.h"
#include "util/calendar.h"
#include "util/error.h"

namespace quillon {

// Everything that a tick takes from outside the process, besides its store:
// Time Machine's tool and preferences, the machine's probes, and the user's
// calendar and locale. `Outside::system()` is the one production wiring;
// tests hand the tick a fake.
class Outside : public CleanupEnvironment {
 public:
  virtual Expected<BackupStatus> status() = 0;
  virtual Expected<std::vector<Destination>> destinations() = 0;
  virtual Expected<TimeMachinePreferences> preferences() = 0;
  virtual Expected<void> startBackup() = 0;
  virtual bool isOnPower() = 0;
  virtual double idleSeconds() = 0;
  // The user's current calendar, asked for once per tick.
  virtual Calendar calendar() = 0;
  // Called between the tick's reading of a pause that is over and its
  // removal, which another process may precede with a pause of its own;
  // nothing happens here but in a test that steps in at that moment.
  virtual void pauseFoundOver() {}
  // The folder of the tick's cache (quillonCacheDirectory() on the real
  // machine); absent when there is none, which costs only time.
  virtual std::optional<std::filesystem::path> cacheDirectory() = 0;

  // The real machine: the build's tmutil and preferences file, the system
  // probes, and the user's own region (Renderings::user()) in the system
  // time zone.
  static Outside& system();
  // The real machine for a command that only reads, with a person waiting
  // (`quillon status`, `quillon doctor`): the tool gets the shorter limit of
  // queries (BuildLocations::queryTimeLimit), and a call that keeps the
  // person waiting has `say` told so, once, with a line of text.
  static std::unique_ptr<Outside> forQueries(std::function<void(const std::string& notice)> say);
};

}  // namespace quillon
