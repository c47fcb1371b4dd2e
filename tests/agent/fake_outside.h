/*
 * Implements Outside from memory: queries answer from public fields, and some of them count their
 * calls so that a test can prove a reading was or wasn't made. Commands are recorded before a
 * configured failure is returned, so failed attempts are visible too. They don't alter the
 * answers: deleting leaves snapshotList as it was, and thinning leaves `disk`.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "agent/outside.h"

namespace quillon::testing {

// A machine for the tick and the cleanup run: every answer is a field the
// test sets, and every command that would change something is recorded in
// `commands` ("delete <stamp>", "thin <bytes>", "startbackup").
class FakeOutside : public Outside {
 public:
  Expected<BackupStatus> statusResult = BackupStatus{};
  Expected<std::vector<LocalSnapshot>> snapshotList = std::vector<LocalSnapshot>{};
  std::set<std::string> failingDeletes;  // stamps whose deletion fails
  // The text becomes the error's description; while unset, the command succeeds. startFailure
  // works the same way.
  std::optional<std::string> thinFailure;
  std::optional<std::string> startFailure;
  Expected<std::vector<Destination>> destinationList = std::vector<Destination>{{"id", "Backup", "Network", {}}};
  Expected<TimeMachinePreferences> preferencesResult = std::unexpected(Error{"No preferences file"});
  bool power = true;
  double idle = 0;
  // Empty stands for figures that can't be had, which differs from a disk with 0 bytes free.
  std::optional<DiskSpace> disk;
  Region where{"en_US", "America/New_York"};
  std::optional<std::filesystem::path> cache;  // none unless a test gives one

  // One list for the three kinds of command, so a test can check their order across kinds.
  std::vector<std::string> commands;
  int statusReads = 0;
  int diskReads = 0;
  int powerReads = 0;
  int idleReads = 0;
  int regionReads = 0;

  Expected<BackupStatus> status() override {
    ++statusReads;
    return statusResult;
  }
  Expected<std::vector<LocalSnapshot>> snapshots(const Calendar&) override { return snapshotList; }
  Expected<void> deleteSnapshot(const LocalSnapshot& snapshot) override {
    commands.push_back("delete " + snapshot.stamp());
    if (failingDeletes.contains(snapshot.stamp())) return failure("Failed to delete " + snapshot.stamp());
    return {};
  }
  Expected<void> thin(std::int64_t bytes) override {
    commands.push_back("thin " + std::to_string(bytes));
    if (thinFailure) return failure(*thinFailure);
    return {};
  }
  std::optional<DiskSpace> startupDisk() override {
    ++diskReads;
    return disk;
  }
  const Renderings& renderings() override {
    ++regionReads;
    // Rebuilt only when a test has changed `where`. That replaces the object earlier references
    // point to, so don't keep one across such a change.
    if (!made || made->region() != where) made.emplace(where);
    return *made;
  }
  Expected<std::vector<Destination>> destinations() override { return destinationList; }
  Expected<TimeMachinePreferences> preferences() override { return preferencesResult; }
  Expected<void> startBackup() override {
    commands.push_back("startbackup");
    if (startFailure) return failure(*startFailure);
    return {};
  }
  bool isOnPower() override {
    ++powerReads;
    return power;
  }
  double idleSeconds() override {
    ++idleReads;
    return idle;
  }
  // Follows `where`, whose time zone must be one that Calendar::forZone accepts, as the result is
  // dereferenced unchecked.
  Calendar calendar() override { return *Calendar::forZone(where.timeZone); }
  std::optional<std::filesystem::path> cacheDirectory() override { return cache; }

 private:
  std::optional<Renderings> made;
};

}  // namespace quillon::testing
