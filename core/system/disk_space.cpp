/*
 * Derives used bytes from a volume's figures: 100 total, 70 free and 40 purgeable give -10,
 * reported as 0.
 */
#include "system/disk_space.h"

#include "util/saturating.h"

namespace quillon {

std::int64_t DiskSpace::used() const {
  const std::int64_t rest = saturatingSubtract(saturatingSubtract(total, free), purgeable);
  return rest < 0 ? 0 : rest;
}

}  // namespace quillon
