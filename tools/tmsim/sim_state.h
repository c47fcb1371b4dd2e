#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the simulated Time Machine remembers between two runs of the tool. It
// lives in "state.json" of the state folder; Time Machine's own preferences
// live beside it in binary form (preferences_file.h).
namespace tmsim {

struct Snapshot {
  std::string stamp;  // "YYYY-MM-DD-HHMMSS", local time, as tmutil lists it
  std::int64_t bytes = 0;
};

struct Destination {
  std::string id;
  std::string name;
  std::string kind;  // "Local" or "Network"
  std::optional<std::string> mountPoint;

  // A local disk takes a backup only while it is mounted.
  bool isReachable() const { return kind != "Local" || mountPoint.has_value(); }
};

struct Backup {
  double startedAt = 0;  // seconds since the Unix epoch
  double seconds = 0;    // how long it runs before it is recorded
  std::string destinationId;

  double endsAt() const { return startedAt + seconds; }
};

struct SimState {
  double backupSeconds = 5;                    // length of every started backup
  std::int64_t snapshotBytes = 2'000'000'000;  // size of the snapshot a backup leaves
  std::vector<Snapshot> snapshots;             // oldest first
  std::vector<Destination> destinations;
  std::optional<Backup> backup;  // the one that is running, if any
};

inline constexpr const char* kStateFile = "state.json";
inline constexpr const char* kPreferencesFile = "com.apple.TimeMachine.plist";

std::expected<SimState, std::string> loadState(const std::filesystem::path& folder);
std::expected<void, std::string> saveState(const std::filesystem::path& folder, const SimState& state);

// The stamp of an instant in the local time zone, as Time Machine names its
// snapshots.
std::string stampOf(double unixSeconds);

// An instant in the local time zone, written by strftime's `format`.
std::string localTimeText(double unixSeconds, const char* format);

// Whole-file helpers: reading, and replacing through a rename so a reader
// never meets half a file.
std::expected<std::string, std::string> readFile(const std::filesystem::path& path);
std::expected<void, std::string> writeFileAtomically(const std::filesystem::path& path, const std::string& bytes);

}  // namespace tmsim
