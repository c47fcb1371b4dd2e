#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tmsim {

// tmsim --sim-init [DIR] [options]: replaces the simulated Time Machine in
// DIR (or the default folder) with a fresh one. Returns the exit status.
int initSandbox(const std::vector<std::string>& arguments, const std::filesystem::path& defaultFolder);

// tmsim --sim-show: tells what the simulated Time Machine holds.
int showSandbox(const std::filesystem::path& folder);

}  // namespace tmsim
