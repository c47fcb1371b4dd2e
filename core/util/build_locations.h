#pragma once

namespace quillon::BuildLocations {

// Where the system's own pieces are, fixed when the program is linked: a
// production build keeps the platform's locations; a build for tests, or for
// a machine without Time Machine, links other ones (the CMake cache variables
// QUILLON_TMUTIL_PATH, QUILLON_TM_PREFERENCES_PATH, QUILLON_POWER_SUPPLY_DIR).
// Nothing at run time can change them.
extern const char* const tmutilPath;
extern const char* const timeMachinePreferencesPath;
extern const char* const powerSupplyFolder;

}  // namespace quillon::BuildLocations
