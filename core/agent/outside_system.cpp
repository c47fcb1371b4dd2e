#include "agent/outside.h"

#include <optional>

#include "store/store_paths.h"
#include "system/system_state.h"
#include "timemachine/time_machine.h"

namespace quillon {

namespace {

// The real machine. It holds nothing but the user's renderings: each other
// call goes to the tool, the preferences file or a probe afresh.
class SystemOutside final : public Outside {
 public:
  Expected<BackupStatus> status() override { return TimeMachine::status(); }
  Expected<std::vector<LocalSnapshot>> snapshots(const Calendar& calendar) override {
    return TimeMachine::snapshots(calendar);
  }
  Expected<void> deleteSnapshot(const LocalSnapshot& snapshot) override {
    return TimeMachine::deleteSnapshot(snapshot);
  }
  Expected<void> thin(std::int64_t bytes) override { return TimeMachine::thin(bytes); }
  std::optional<DiskSpace> startupDisk() override { return SystemState::startupDisk(); }
  // The user's region is read, and its formatters made, once per run and
  // only for a run that renders something.
  const Renderings& renderings() override {
    if (!renderings_) renderings_.emplace(Renderings::user());
    return *renderings_;
  }
  Expected<std::vector<Destination>> destinations() override { return TimeMachine::destinations(); }
  Expected<TimeMachinePreferences> preferences() override { return TimeMachine::preferences(); }
  Expected<void> startBackup() override { return TimeMachine::startBackup(); }
  bool isOnPower() override { return SystemState::isOnPower(); }
  double idleSeconds() override { return SystemState::idleSeconds(); }
  Calendar calendar() override { return Calendar::current(); }
  std::optional<std::filesystem::path> cacheDirectory() override { return quillonCacheDirectory(); }

 private:
  std::optional<Renderings> renderings_;
};

}  // namespace

Outside& Outside::system() {
  static SystemOutside outside;
  return outside;
}

}  // namespace quillon
