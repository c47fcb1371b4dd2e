/*
 * Resets SIGCHLD, then ignores SIGPIPE, through one sigaction whose empty mask and zero flags
 * serve both.
 */
#include "util/process_signals.h"

#include <signal.h>

namespace quillon {

void prepareProcessSignals() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  ::sigaction(SIGCHLD, &action, nullptr);
  action.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace quillon
