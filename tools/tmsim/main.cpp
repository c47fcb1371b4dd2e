// tmsim: a stand-in for Time Machine's command-line tool. It answers the
// tool's command lines from a simulated Time Machine kept in a state folder,
// and changes that state as the service would. See README.md beside this file.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "sandbox.h"
#include "tmutil_verbs.h"

namespace {

// The folder is fixed when the simulator is built, so that a program built
// against it (and against the preferences file inside it) needs no setting of
// its own; the variable lets tests keep a sandbox each.
std::filesystem::path stateFolder() {
  if (const char* folder = std::getenv("QUILLON_TMSIM_DIR"); folder && *folder) return folder;
  return QUILLON_TMSIM_DEFAULT_DIR;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && arguments[0] == "--sim-init") {
    return tmsim::initSandbox({arguments.begin() + 1, arguments.end()}, stateFolder());
  }
  if (arguments.size() == 1 && arguments[0] == "--sim-show") return tmsim::showSandbox(stateFolder());
  if (arguments.size() == 1 && arguments[0] == "--sim-dir") {
    std::cout << stateFolder().string() << '\n';
    return 0;
  }
  return tmsim::runTmutil(stateFolder(), arguments);
}
