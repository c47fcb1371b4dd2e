// Compiled apart from the library, once per set of locations (see
// core/CMakeLists.txt), so that an executable picks its set when linked.

#include "util/build_locations.h"

#if !defined(QUILLON_TMUTIL_PATH) || !defined(QUILLON_TM_PREFERENCES_PATH) || !defined(QUILLON_POWER_SUPPLY_DIR) || \
    !defined(QUILLON_TOOL_TERMINATE_MS) || !defined(QUILLON_TOOL_KILL_MS) || !defined(QUILLON_TOOL_OUTPUT_BYTES) || \
    !defined(QUILLON_LAUNCHCTL_PATH) || !defined(QUILLON_QUERY_TERMINATE_MS) || !defined(QUILLON_QUERY_KILL_MS) || \
    !defined(QUILLON_MANAGED_SETTINGS_PATH) || !defined(QUILLON_MANAGED_SETTINGS_OWNER)
#error "the build must define QUILLON_TMUTIL_PATH, QUILLON_TM_PREFERENCES_PATH, QUILLON_POWER_SUPPLY_DIR, QUILLON_TOOL_TERMINATE_MS, QUILLON_TOOL_KILL_MS, QUILLON_TOOL_OUTPUT_BYTES, QUILLON_LAUNCHCTL_PATH, QUILLON_QUERY_TERMINATE_MS, QUILLON_QUERY_KILL_MS, QUILLON_MANAGED_SETTINGS_PATH and QUILLON_MANAGED_SETTINGS_OWNER"
#endif

namespace quillon::BuildLocations {

// A const at namespace scope is private to its source file by default. The extern declarations in
// the header give these names external linkage; without that include, other files would fail to
// link. Each path macro must expand to a quoted string, not a bare path.
const char* const tmutilPath = QUILLON_TMUTIL_PATH;
const char* const timeMachinePreferencesPath = QUILLON_TM_PREFERENCES_PATH;
const char* const powerSupplyFolder = QUILLON_POWER_SUPPLY_DIR;
const char* const launchctlPath = QUILLON_LAUNCHCTL_PATH;
const char* const managedSettingsPath = QUILLON_MANAGED_SETTINGS_PATH;
const uid_t managedSettingsOwner = QUILLON_MANAGED_SETTINGS_OWNER;
// The first value is the wait before the tool is terminated, the second the further wait before it
// is killed. Both are plain milliseconds, so swapped macros would still compile. A first value of
// 120000 appears in a time-out message as "120 s".
const ChildTimeLimit toolTimeLimit{std::chrono::milliseconds(QUILLON_TOOL_TERMINATE_MS),
                                   std::chrono::milliseconds(QUILLON_TOOL_KILL_MS)};
const std::size_t toolOutputLimit = QUILLON_TOOL_OUTPUT_BYTES;
const ChildTimeLimit queryTimeLimit{std::chrono::milliseconds(QUILLON_QUERY_TERMINATE_MS),
                                    std::chrono::milliseconds(QUILLON_QUERY_KILL_MS)};

}  // namespace quillon::BuildLocations
