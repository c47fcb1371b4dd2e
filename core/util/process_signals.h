#pragma once

namespace quillon {

// Puts the two signal dispositions that a program inherits across exec, and
// that change what Quillon's calls do, into the state they rely on. Call it
// first thing in main, before any child is started or anything is written:
// - SIGCHLD back to the default: when it is ignored the kernel reaps every
//   child by itself, so a child's exit status is lost and waiting for it
//   fails (a launcher, shell or language runtime may have ignored it);
// - SIGPIPE ignored: a write to a reader that has gone then fails with
//   EPIPE instead of ending the process.
void prepareProcessSignals();

}  // namespace quillon
