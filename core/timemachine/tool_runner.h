#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "util/build_locations.h"
#include "util/child_process.h"
#include "util/error.h"

namespace quillon {

// Runs the program at `path` with `arguments` and returns its whole standard
// output when it exits with status 0. A launch failure is passed on as the
// platform reports it. Any other status (a signal's number when a signal
// ended it) fails with a TimeMachineError: the child's standard error, or
// its standard output when standard error is empty, decoded and trimmed; or,
// when that leaves nothing, "<file name> exited with <status>". The text is
// cut to toolMessageLimit bytes (see cutToLimit), since it goes whole into
// the activity log and the report. The limits
// are the build's unless given (QUILLON_TOOL_TERMINATE_MS,
// QUILLON_TOOL_KILL_MS and QUILLON_TOOL_OUTPUT_BYTES in the top
// CMakeLists.txt); a stream past the output limit fails the call.
// A tool's message fits a log line and a report; a tool that says more has
// said what it can in the first few KB.
inline constexpr std::size_t toolMessageLimit = 4096;

Expected<std::string> run(const std::string& path, const std::vector<std::string>& arguments,
                          ChildTimeLimit limit = BuildLocations::toolTimeLimit,
                          std::size_t outputLimit = BuildLocations::toolOutputLimit);

}  // namespace quillon
