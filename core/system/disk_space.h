#pragma once

#include <cstdint>
#include <string>

namespace quillon {

// Name and capacity of a volume, in bytes.
struct DiskSpace {
  std::string name;        // the volume's name as the system shows it
  std::int64_t total = 0;
  std::int64_t free = 0;   // available now
  std::int64_t purgeable = 0;  // how much more is available for important use than `free`; never negative

  // total − free − purgeable, and 0 when that is negative.
  std::int64_t used() const;

  bool operator==(const DiskSpace&) const = default;
};

}  // namespace quillon
