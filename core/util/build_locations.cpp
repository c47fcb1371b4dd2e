// Compiled apart from the library, once per set of locations (see
// core/CMakeLists.txt), so that an executable picks its set when linked.

#include "util/build_locations.h"

#if !defined(QUILLON_TMUTIL_PATH) || !defined(QUILLON_TM_PREFERENCES_PATH) || !defined(QUILLON_POWER_SUPPLY_DIR)
#error "the build must define QUILLON_TMUTIL_PATH, QUILLON_TM_PREFERENCES_PATH and QUILLON_POWER_SUPPLY_DIR"
#endif

namespace quillon::BuildLocations {

const char* const tmutilPath = QUILLON_TMUTIL_PATH;
const char* const timeMachinePreferencesPath = QUILLON_TM_PREFERENCES_PATH;
const char* const powerSupplyFolder = QUILLON_POWER_SUPPLY_DIR;

}  // namespace quillon::BuildLocations
