/*
 * Stores the simulation as JSON and supplies the time and file helpers that go with it. Saving
 * turns the whole state into one document and replaces the file; loading parses it back into a
 * fresh SimState. toJson and fromJson mirror each other, so a field added to one needs its twin in
 * the other. File and parse failures come back as text that is ready to be shown.
 */
#include "sim_state.h"

#include <nlohmann/json.hpp>

#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace tmsim {
namespace {

using nlohmann::json;

json toJson(const SimState& state) {
  json snapshots = json::array();
  for (const auto& s : state.snapshots) snapshots.push_back({{"stamp", s.stamp}, {"bytes", s.bytes}});
  json destinations = json::array();
  for (const auto& d : state.destinations) {
    json entry = {{"id", d.id}, {"name", d.name}, {"kind", d.kind}};
    // An absent mount point is an absent key, not a null; fromJson tells the two cases apart with
    // contains(). The running backup is handled the same way.
    if (d.mountPoint) entry["mountPoint"] = *d.mountPoint;
    destinations.push_back(entry);
  }
  json root = {{"backupSeconds", state.backupSeconds},
               {"snapshotBytes", state.snapshotBytes},
               {"snapshots", snapshots},
               {"destinations", destinations}};
  if (state.backup) {
    root["backup"] = {{"startedAt", state.backup->startedAt},
                      {"seconds", state.backup->seconds},
                      {"destinationId", state.backup->destinationId}};
  }
  return root;
}

SimState fromJson(const json& root) {
  SimState state;
  // at() throws on a missing key and get() on a wrong type, and loadState turns both into its
  // "Damaged" error. A new field read this way makes state files without it unreadable.
  state.backupSeconds = root.at("backupSeconds").get<double>();
  state.snapshotBytes = root.at("snapshotBytes").get<std::int64_t>();
  for (const auto& s : root.at("snapshots")) {
    state.snapshots.push_back({s.at("stamp").get<std::string>(), s.at("bytes").get<std::int64_t>()});
  }
  for (const auto& d : root.at("destinations")) {
    Destination destination{d.at("id").get<std::string>(), d.at("name").get<std::string>(),
                            d.at("kind").get<std::string>(), std::nullopt};
    if (d.contains("mountPoint")) destination.mountPoint = d.at("mountPoint").get<std::string>();
    state.destinations.push_back(destination);
  }
  if (root.contains("backup")) {
    const json& b = root.at("backup");
    state.backup = Backup{b.at("startedAt").get<double>(), b.at("seconds").get<double>(),
                          b.at("destinationId").get<std::string>()};
  }
  return state;
}

}  // namespace

std::expected<SimState, std::string> loadState(const std::filesystem::path& folder) {
  const auto bytes = readFile(folder / kStateFile);
  // Whatever kept the file from being read, the message is the hint to prepare a sandbox;
  // readFile's own reason is dropped.
  if (!bytes) {
    return std::unexpected("No simulated Time Machine in " + folder.string() + " (prepare one with: tmsim --sim-init " +
                           folder.string() + ")");
  }
  // The state is the simulator's own file; a damaged one is reported, not repaired.
  try {
    return fromJson(json::parse(*bytes));
  } catch (const json::exception& e) {
    return std::unexpected("Damaged simulator state " + (folder / kStateFile).string() + ": " + e.what());
  }
}

std::expected<void, std::string> saveState(const std::filesystem::path& folder, const SimState& state) {
  return writeFileAtomically(folder / kStateFile, toJson(state).dump(2) + "\n");
}

std::string localTimeText(double unixSeconds, const char* format) {
  // The cast drops the fraction of a second, so 1700000000.9 is shown as 1700000000.
  const auto time = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  localtime_r(&time, &local);
  // The expanded text has to fit in 63 characters, since strftime leaves the array unspecified
  // when it doesn't.
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// Fixed-width fields from year down to second make stamps sort as text in time order, except
// across the hour repeated when clocks go back.
std::string stampOf(double unixSeconds) { return localTimeText(unixSeconds, "%Y-%m-%d-%H%M%S"); }

std::expected<std::string, std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("Couldn't read " + path.string() + ": " + std::strerror(errno));
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::expected<void, std::string> writeFileAtomically(const std::filesystem::path& path, const std::string& bytes) {
  // The temporary file sits beside its target because a rename can't cross file systems; the
  // process id keeps two running simulators from sharing it.
  const std::filesystem::path temporary = path.string() + ".tmp-" + std::to_string(static_cast<long>(getpid()));
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may fail only when they are pushed out, so the flush has to precede the
    // check. The block then closes the stream before the rename.
    out.flush();
    if (!out) {
      // The reason is copied first because removing the file may change errno.
      const std::string reason = std::strerror(errno);
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return std::unexpected("Couldn't write " + path.string() + ": " + reason);
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::error_code ignored;
    // The removal gets an error code of its own, so the rename's reason survives for the message.
    std::filesystem::remove(temporary, ignored);
    return std::unexpected("Couldn't write " + path.string() + ": " + error.message());
  }
  return {};
}

}  // namespace tmsim
