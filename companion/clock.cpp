#include "companion/clock.h"

namespace quillon::companion {

Instant now() { return Instant::now(); }

}  // namespace quillon::companion
