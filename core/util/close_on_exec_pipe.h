#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quillon {

// Opens a pipe whose two ends are closed on exec, so that a program started
// meanwhile inherits only the ends handed to it. Linux makes both at once
// (pipe2); macOS has no pipe2, so there the ends are marked right after.
// False, with errno set and nothing left open, when it fails. Header-only so
// that the benchmarks' floor program, which links nothing of ours, shares it.
inline bool openCloseOnExecPipe(int ends[2]) {
#ifdef __linux__
  return ::pipe2(ends, O_CLOEXEC) == 0;
#else
  if (::pipe(ends) != 0) return false;
  if (::fcntl(ends[0], F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(ends[1], F_SETFD, FD_CLOEXEC) == 0) return true;
  const int error = errno;
  ::close(ends[0]);
  ::close(ends[1]);
  errno = error;
  return false;
#endif
}

}  // namespace quillon
