#pragma once

#include <sys/types.h>

#include <cstddef>

#include "util/child_process.h"

namespace quillon::BuildLocations {

// Where the system's own pieces are, and how long its tool may run, fixed
// when the program is linked: a production build keeps the platform's
// locations and its limit; a build for tests, or for a machine
// without Time Machine, links other ones (the CMake cache variables
// QUILLON_TMUTIL_PATH, QUILLON_TM_PREFERENCES_PATH, QUILLON_POWER_SUPPLY_DIR,
// QUILLON_LAUNCHCTL_PATH;
// the end-to-end tests' stand-ins also shorten the limit). Nothing at run
// time can change them.
extern const char* const tmutilPath;
extern const char* const timeMachinePreferencesPath;
extern const char* const powerSupplyFolder;
extern const char* const launchctlPath;  // loads and removes the per-user install
// The organization's settings on Linux (QUILLON_MANAGED_SETTINGS_PATH), read
// only when that file and its folder belong to `managedSettingsOwner`: root
// in every production build, the user who built the suite in its
// end-to-end stand-ins.
extern const char* const managedSettingsPath;
extern const uid_t managedSettingsOwner;
extern const ChildTimeLimit toolTimeLimit;
// The most the tool may write on each of its two streams (16 MiB in
// production); more fails the call.
extern const std::size_t toolOutputLimit;
// How long the tool may take to answer the queries of `quillon status` and
// `quillon doctor`, which change nothing while a person waits (15 s, then
// 2 s after SIGTERM, in production).
extern const ChildTimeLimit queryTimeLimit;

}  // namespace quillon::BuildLocations
