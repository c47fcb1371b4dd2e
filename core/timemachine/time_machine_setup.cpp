/*
 * Fills a Setup from the locations linked into the program; whileWaiting stays empty, so no
 * waiting notice is given.
 */
#include "timemachine/time_machine.h"

#include "util/build_locations.h"

namespace quillon::TimeMachine {

Setup Setup::standard() {
  return Setup{.toolPath = BuildLocations::tmutilPath,
               .preferencesPath = BuildLocations::timeMachinePreferencesPath,
               .timeLimit = BuildLocations::toolTimeLimit};
}

}  // namespace quillon::TimeMachine
