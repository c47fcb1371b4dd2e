#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "util/error.h"

namespace quillon {

// How long a child may take. At `terminateAfter` (on the monotonic clock,
// counted from its launch) it is sent SIGTERM; if it has not ended
// `killAfter` later it is sent SIGKILL. Reading stops then in any case, so
// the whole call never takes much longer than the sum of the two.
struct ChildTimeLimit {
  std::chrono::milliseconds terminateAfter;
  std::chrono::milliseconds killAfter;
};

struct ChildOutcome {
  std::string standardOutput;
  std::string standardError;
  int status = 0;         // the exit status, or the number of the signal that ended it
  bool signaled = false;  // a signal ended it: `status` is the signal's number
  bool timedOut = false;  // the time limit ended it (or its end came after the limit's SIGTERM)

  bool operator==(const ChildOutcome&) const = default;
};

// Something to say while a child keeps its caller waiting: `say` is called
// once, `after` its launch, when it has not ended by then.
struct ChildNotice {
  std::chrono::milliseconds after{0};
  std::function<void()> say;
};

// Starts the program at `path` directly (no shell; each argument is handed
// over as one argument, argv[0] being `path`), with standard input,
// environment and working directory inherited and standard output and
// standard error on two separate pipes. Collects both streams whole until
// the child has closed them or the time limit stopped the reading, and
// reaps the child. The child leads a process group of its own: once it has
// ended, what it left behind in that group (a background process that may
// hold its streams open) gets a grace of one second, and is then sent
// SIGTERM and, a second later, SIGKILL; the call does not wait for the
// streams' end past that. A non-zero status is an outcome, not a failure: what it
// means is the caller's decision. Fails, with a description naming the path
// and the reason, when the program cannot be launched; when either stream
// passes `outputLimit` bytes (the child is then ended as at the deadline,
// at once); and when the child's status is lost because this process
// ignores SIGCHLD (it is then never signalled).
// Makes SIGTERM, SIGINT and SIGHUP end what runChild is running before they
// end this process: the child's whole process group gets SIGTERM (and
// SIGCONT, for one stopped), then SIGKILL once `grace` has passed with any
// of it left, and this process then ends by the signal it got, as it would
// have without the handler. Without it a child, which leads a group of its
// own, outlives the process that started it (a launch service's SIGTERM at
// logout reaches only the process it started). The handler does nothing
// but async-signal-safe calls. Call it once, first thing in main; one child
// at a time is covered, the one runChild runs on any thread.
void endChildOnTermination(std::chrono::milliseconds grace = std::chrono::milliseconds(1000));

Expected<ChildOutcome> runChild(const std::string& path, const std::vector<std::string>& arguments,
                                ChildTimeLimit limit, std::size_t outputLimit, const ChildNotice& notice = {});

}  // namespace quillon
