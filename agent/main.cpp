// quillon-agent: one tick per start. The launch service starts it again for
// the next tick, so there is no loop, no timer and no daemon state here.

#include <cstdio>
#include <cstring>
#include <string>

#include "agent/agent.h"
#include "store/store.h"
#include "util/instant.h"

int main(int argc, char** argv) {
  // The whole argument list counts, the program's own path included; any
  // other argument is ignored without a word.
  bool dryRun = false;
  for (int i = 0; i < argc && !dryRun; ++i) dryRun = std::strcmp(argv[i], "--dry-run") == 0;

  const quillon::Instant now = quillon::Instant::now();
  const std::string report = quillon::Agent::tick(now, quillon::Store::shared(), dryRun);
  std::fwrite(report.data(), 1, report.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  return 0;
}
