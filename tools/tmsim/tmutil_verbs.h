#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "sim_state.h"

namespace tmsim {

// Runs one tmutil command line (the arguments after the program's name)
// against the simulated Time Machine kept in `folder`, as the real tool
// would: output on standard output, errors on standard error, and the exit
// status returned (0 on success, above 0 otherwise).
int runTmutil(const std::filesystem::path& folder, const std::vector<std::string>& arguments);

// The state as it is now: a backup whose time is up has been recorded.
std::expected<SimState, std::string> loadCurrentState(const std::filesystem::path& folder);

// Seconds since the Unix epoch, now.
double currentTime();

}  // namespace tmsim
