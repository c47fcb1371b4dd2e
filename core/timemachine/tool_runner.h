#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "util/child_process.h"
#include "util/error.h"

namespace quillon {

// The tool's limit: SIGTERM 120 s after the launch, SIGKILL 5 s later.
inline constexpr ChildTimeLimit toolTimeLimit{std::chrono::seconds(120), std::chrono::seconds(5)};

// Runs the program at `path` with `arguments` and returns its whole standard
// output when it exits with status 0. A launch failure is passed on as the
// platform reports it. Any other status (a signal's number when a signal
// ended it) fails with a TimeMachineError: the child's standard error, or
// its standard output when standard error is empty, decoded and trimmed; or,
// when that leaves nothing, "<file name> exited with <status>".
Expected<std::string> run(const std::string& path, const std::vector<std::string>& arguments,
                          ChildTimeLimit limit = toolTimeLimit);

}  // namespace quillon
