#include "timemachine/time_machine.h"

// The build fixes both locations (QUILLON_TMUTIL_PATH and
// QUILLON_TM_PREFERENCES_PATH, set for this file alone); nothing at run time
// can change them.
#ifndef QUILLON_TMUTIL_PATH
#error "QUILLON_TMUTIL_PATH must be defined by the build"
#endif
#ifndef QUILLON_TM_PREFERENCES_PATH
#error "QUILLON_TM_PREFERENCES_PATH must be defined by the build"
#endif

namespace quillon::TimeMachine {

Setup Setup::standard() {
  return Setup{.toolPath = QUILLON_TMUTIL_PATH, .preferencesPath = QUILLON_TM_PREFERENCES_PATH};
}

}  // namespace quillon::TimeMachine
