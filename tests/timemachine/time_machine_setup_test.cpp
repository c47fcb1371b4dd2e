/*
 * Checks that the standard setup takes both paths from the build's configuration and allows the
 * tool 120 seconds, then five more before it is killed.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "timemachine/time_machine.h"

namespace quillon {
namespace {

using namespace std::chrono_literals;

TEST(TimeMachineSetup, StandardUsesTheBuildsLocationsAndTheTwoMinuteLimit) {
  const auto setup = TimeMachine::Setup::standard();
  EXPECT_EQ(setup.toolPath, CONFIGURED_TMUTIL_PATH);
  EXPECT_EQ(setup.preferencesPath, CONFIGURED_TM_PREFERENCES_PATH);
  EXPECT_EQ(setup.timeLimit.terminateAfter, 120s);
  EXPECT_EQ(setup.timeLimit.killAfter, 5s);
}

}  // namespace
}  // namespace quillon
