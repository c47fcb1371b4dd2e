#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "util/build_locations.h"
#include "util/child_process.h"
#include "util/error.h"

namespace quillon {

// Runs the program at `path` with `arguments` and returns its whole standard
// output when it exits with status 0. A launch failure is passed on as the
// platform reports it (of the kind `notLaunched` when it could not be
// started). Any other ending fails with the tool's own words: the child's
// standard error, or its standard output when standard error is empty,
// decoded and trimmed; or, when that leaves nothing, "<file name> exited
// with <status>". A time-out or a signal is named first, followed by those
// words when there are any: "<file name> was ended after 120 s", "<file
// name> was killed by signal 11 (Segmentation fault)", and the error is of
// the kind `timedOut` or `signaled`, so that no caller matches words. The text is
// cut to toolMessageLimit bytes (see cutToLimit), since it goes whole into
// the activity log and the report. The limits
// are the build's unless given (QUILLON_TOOL_TERMINATE_MS,
// QUILLON_TOOL_KILL_MS and QUILLON_TOOL_OUTPUT_BYTES in the top
// CMakeLists.txt); a stream past the output limit fails the call.
// A tool's message fits a log line and a report; a tool that says more has
// said what it can in the first few KB.
inline constexpr std::size_t toolMessageLimit = 4096;

inline constexpr std::string_view toolTimedOutWords = " was ended after ";
inline constexpr std::string_view toolSignaledWords = " was killed by signal ";

// A time limit as the messages give it: "120 s", "1.5 s", "300 ms".
std::string toolLimitText(std::chrono::milliseconds limit);

// `notice` is said when the tool keeps the caller waiting (see runChild).
Expected<std::string> run(const std::string& path, const std::vector<std::string>& arguments,
                          ChildTimeLimit limit = BuildLocations::toolTimeLimit,
                          std::size_t outputLimit = BuildLocations::toolOutputLimit, const ChildNotice& notice = {});

}  // namespace quillon
