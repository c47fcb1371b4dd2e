#pragma once

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/agent_process.h"
#include "support/temporary_folder.h"

namespace quillon::testing {

inline const char* const kStatusIdle = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Percent</key><string>-1</string><key>Running</key><integer>0</integer></dict></plist>
)";
inline const char* const kDestinations = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Destinations</key><array><dict><key>ID</key><string>0D2B7E44</string>
<key>Kind</key><string>Network</string><key>Name</key><string>NAS</string></dict></array></dict></plist>
)";
inline const char* const kSnapshotDates =
    "Snapshot dates for disk /:\n2026-12-14-090000\n2026-12-15-090000\n2026-12-16-090000\n";

// A stand-in for tmutil that records every argument list it gets in "calls"
// and then, for the sub-command in its first argument, runs "<command>.sh"
// (sourced, so it can hang, trap signals or exec another program), prints
// "<command>.out" and "<command>.err" and exits with "<command>.exit" (0
// when missing); all of these sit beside it.
inline const char* const kFakeTool = R"(here=$(dirname "$0")
for argument in "$@"; do printf '[%s]' "$argument" >> "$here/calls"; done
echo >> "$here/calls"
[ -f "$here/$1.sh" ] && . "$here/$1.sh"
[ -f "$here/$1.out" ] && cat "$here/$1.out"
[ -f "$here/$1.err" ] && cat "$here/$1.err" >&2
exit $(cat "$here/$1.exit" 2>/dev/null || echo 0))";

// Settings with the schedule in interval mode every `intervalHours` (0 makes
// every tick due) on mains power, and the snapshot policy keeping at most
// two snapshots.
inline std::string settingsJson(bool schedule, bool snapshots, int intervalHours = 4) {
  return std::string(R"({"schedule":{"isEnabled":)") + (schedule ? "true" : "false") +
         R"(,"mode":"interval","intervalHours":)" + std::to_string(intervalHours) +
         R"(,"times":[{"hour":12,"minute":30}],"weekdays":[1,2,3,4,5,6,7],
"requiresPower":true,"waitsForIdle":false,"idleMinutes":10,"hasQuietHours":false,
"quietStart":{"hour":9,"minute":0},"quietEnd":{"hour":17,"minute":0}},
"snapshots":{"isEnabled":)" +
         (snapshots ? "true" : "false") +
         R"(,"limitsCount":true,"maxCount":2,"limitsAge":false,"maxAgeHours":12,"keepsFreeSpace":false,"minFreeGB":50}})";
}

// A folder to run the end-to-end agent in: the fake tool, idle status, one
// network destination, three snapshots, mains power, and a home folder of
// its own with the store at "home/.local/share/Quillon".
class AgentFolder {
 public:
  AgentFolder() {
    folder.writeScript("fake/tmutil", kFakeTool);
    folder.write("fake/status.out", kStatusIdle);
    folder.write("fake/destinationinfo.out", kDestinations);
    folder.write("fake/listlocalsnapshotdates.out", kSnapshotDates);
    folder.write("fake/power_supply/ACAD/type", "Mains\n");
    folder.write("fake/power_supply/ACAD/online", "1\n");
    std::filesystem::create_directories(folder.path() / "home");
  }

  AgentRun run(const std::vector<std::string>& arguments = {}, const std::function<void()>& inChild = {}) const {
    return runProgram(QUILLON_E2E_AGENT, arguments, folder.path(), environment, inChild);
  }
  void settings(bool schedule, bool snapshots, int intervalHours = 4) const {
    folder.write("home/.local/share/Quillon/settings.json", settingsJson(schedule, snapshots, intervalHours));
  }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
  }
  static std::vector<std::string> lines(const std::filesystem::path& path) {
    std::vector<std::string> result;
    std::istringstream in(read(path));
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }
  std::vector<std::string> calls() const { return lines(folder.path() / "fake/calls"); }

  TemporaryFolder folder;
  std::filesystem::path store = folder.path() / "home/.local/share/Quillon";
  std::map<std::string, std::string> environment{{"HOME", (folder.path() / "home").string()},
                                                 {"TZ", "America/New_York"},
                                                 {"LANG", "en_US.UTF-8"},
                                                 {"PATH", "/usr/bin:/bin"}};
};

}  // namespace quillon::testing
