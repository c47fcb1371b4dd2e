// quillon-agent: one tick per start. The launch service starts it again for
// the next tick, so there is no loop, no timer and no daemon state here.

#include <cstdio>
#include <cstring>
#include <string>

#include "agent/agent.h"
#include "store/store.h"
#include "util/instant.h"
#include "util/process_signals.h"

int main(int argc, char** argv) {
  // The whole argument list counts, the program's own path included; any
  // other argument is ignored without a word.
  bool dryRun = false;
  for (int i = 0; i < argc && !dryRun; ++i) dryRun = std::strcmp(argv[i], "--dry-run") == 0;

  const quillon::Instant now = quillon::Instant::now();
  // Whatever the starter left: the tool runner needs SIGCHLD at its default,
  // and a reader of the report that has gone must not change the exit status
  // (the failed write is dropped; the tick's files are saved by then).
  quillon::prepareProcessSignals();
  const std::string report = quillon::Agent::tick(now, quillon::Store::shared(), dryRun);
  std::fwrite(report.data(), 1, report.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  return 0;
}
