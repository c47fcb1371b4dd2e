#include "util/fd.h"

#include <unistd.h>

namespace quillon {

void Fd::close() {
  if (fd_ >= 0) {
    // Not retried on EINTR: the descriptor is gone either way on Linux and
    // macOS, and a retry could close one that another thread just opened.
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace quillon
