/*
 * Connects the Outside interface to the real machine by forwarding its calls to TimeMachine,
 * SystemState, Calendar and the store's paths. One TimeMachine::Setup, fixed at construction, goes
 * into every Time Machine call, so the time limit and the waiting notice are decided there.
 * Outside::system() shares one object with the standard setup for the whole process, while
 * forQueries() gives each caller its own object with an adjusted setup.
 */
#include "agent/outside.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "store/store_paths.h"
#include "system/system_state.h"
#include "timemachine/time_machine.h"

namespace quillon {

namespace {

// The real machine. It holds nothing but the user's renderings: each other
// call goes to the tool, the preferences file or a probe afresh.
class SystemOutside final : public Outside {
 public:
  explicit SystemOutside(TimeMachine::Setup setup) : setup_(std::move(setup)) {}

  Expected<BackupStatus> status() override { return TimeMachine::status(setup_); }
  Expected<std::vector<LocalSnapshot>> snapshots(const Calendar& calendar) override {
    return TimeMachine::snapshots(calendar, setup_);
  }
  Expected<void> deleteSnapshot(const LocalSnapshot& snapshot) override {
    return TimeMachine::deleteSnapshot(snapshot, setup_);
  }
  Expected<void> thin(std::int64_t bytes) override { return TimeMachine::thin(bytes, setup_); }
  std::optional<DiskSpace> startupDisk() override { return SystemState::startupDisk(); }
  // The user's region is read, and its formatters made, once per run and
  // only for a run that renders something.
  const Renderings& renderings() override {
    // Filled on the first call and never reset, so the returned reference stays valid as long as
    // this object lives.
    if (!renderings_) renderings_.emplace(Renderings::user());
    return *renderings_;
  }
  Expected<std::vector<Destination>> destinations() override { return TimeMachine::destinations(setup_); }
  Expected<TimeMachinePreferences> preferences() override { return TimeMachine::preferences(setup_); }
  Expected<void> startBackup() override { return TimeMachine::startBackup(setup_); }
  bool isOnPower() override { return SystemState::isOnPower(); }
  double idleSeconds() override { return SystemState::idleSeconds(); }
  Calendar calendar() override { return Calendar::current(); }
  std::optional<std::filesystem::path> cacheDirectory() override { return quillonCacheDirectory(); }

 private:
  TimeMachine::Setup setup_;
  std::optional<Renderings> renderings_;
};

}  // namespace

Outside& Outside::system() {
  // Made on the first call, so a process that never asks for the real machine builds no setup for
  // it.
  static SystemOutside outside(TimeMachine::Setup::standard());
  return outside;
}

std::unique_ptr<Outside> Outside::forQueries(std::function<void(const std::string& notice)> say) {
  TimeMachine::Setup setup = TimeMachine::Setup::standard();
  // Set before the notice's text is made from it below, so that the wait announced to the person
  // is the limit that really applies.
  setup.timeLimit = BuildLocations::queryTimeLimit;
  const std::string tool = std::filesystem::path(setup.toolPath).filename().string();
  const std::string most = toolLimitText(setup.timeLimit.terminateAfter);
  // The callback is stored in the setup and runs long after this function has returned, so it owns
  // its copies of the texts and of `say`; a capture by reference would dangle.
  setup.whileWaiting = [say = std::move(say), tool, most](const std::string& command) {
    say("Waiting for Time Machine's tool (" + tool + " " + command + ") to answer, for at most " + most);
  };
  return std::make_unique<SystemOutside>(std::move(setup));
}

}  // namespace quillon
