// quillon-agent: one tick per start. The launch service starts it again for
// the next tick, so there is no loop, no timer and no daemon state here.

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "agent/agent.h"
#include "region/visible_text.h"
#include "store/store.h"
#include "util/child_process.h"
#include "util/instant.h"
#include "util/process_signals.h"
#include "util/version.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: quillon-agent [--dry-run]\n"
    "Runs one check of Quillon's backup schedule and snapshot policy, prints what it did and exits.\n"
    "The launch service starts it again for the next check.\n"
    "\n"
    "  --dry-run   decide and report, but delete, thin, start, log and save nothing\n"
    "  -h, --help  print this text and exit\n"
    "  --version   print the version and exit\n";

void print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // A request for help or the version is the first thing a person types: it
  // answers and does nothing else, no file or tool is touched. The first such
  // argument after the program's path answers.
  const std::string version = "quillon-agent " + std::string(quillon::projectVersion) + "\n";
  std::string_view answer;
  for (int i = 1; i < argc && answer.empty(); ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") answer = kUsage;
    if (argument == "--version") answer = version;
  }
  // Every other argument: the whole list counts, the program's own path
  // included, and anything but "--dry-run" is ignored without a word.
  bool dryRun = false;
  for (int i = 0; i < argc && !dryRun; ++i) dryRun = std::strcmp(argv[i], "--dry-run") == 0;

  const quillon::Instant now = quillon::Instant::now();
  // Whatever the starter left: the tool runner needs SIGCHLD at its default,
  // and a reader of the output that has gone must not change the exit status
  // (the failed write is dropped; the tick's files are saved by then).
  quillon::prepareProcessSignals();
  // The launch service ends the agent with SIGTERM (unload, logout): the
  // tool it runs, in a process group of its own, goes with it.
  quillon::endChildOnTermination();
  if (!answer.empty()) {
    print(answer);
    return 0;
  }
  const std::string report = quillon::Agent::tick(now, quillon::Store::shared(), dryRun);
  // The report holds the tool's own messages: shown, never acted on.
  print(quillon::visibleLines(report) + "\n");
  return 0;
}
