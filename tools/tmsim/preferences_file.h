#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sim_state.h"

// Time Machine's preferences file as the simulator keeps it: a binary
// property list with "AutoBackup" and one dictionary per destination in
// "Destinations", each holding "DestinationID", "LastKnownVolumeName" and
// "SnapshotDates", the dates of the backups made to it.
namespace tmsim {

std::expected<void, std::string> writePreferences(const std::filesystem::path& path, bool autoBackup,
                                                  const std::vector<Destination>& destinations,
                                                  std::optional<double> lastBackup);

// Appends a backup date to the destination's "SnapshotDates", keeping every
// other entry of the file as it was.
std::expected<void, std::string> recordBackup(const std::filesystem::path& path, const Destination& destination,
                                              double unixSeconds);

// Every destination's snapshot dates, for showing the sandbox.
std::expected<std::vector<std::pair<std::string, std::vector<double>>>, std::string> readSnapshotDates(
    const std::filesystem::path& path);

}  // namespace tmsim
