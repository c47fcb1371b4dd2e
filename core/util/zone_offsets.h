#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "util/error.h"

namespace quillon {

// Where a calendar learns what its zone's clocks show: the offset from UTC
// in force at each second. Everything else about wall times (days, gaps,
// repeats) is reckoned in calendar.cpp from these answers alone.
class ZoneOffsets {
 public:
  virtual ~ZoneOffsets() = default;
  // Seconds east of UTC in force at `unixSecond`; absent where the source
  // cannot tell (a year beyond its range).
  virtual std::optional<std::int64_t> offset(std::int64_t unixSecond) const = 0;
  virtual std::string id() const = 0;
  virtual std::unique_ptr<ZoneOffsets> clone() const = 0;
};

// The system's zone as the C library keeps it (TZ, else /etc/localtime),
// read afresh at this call (calendar_system.cpp). The tick reckons with it,
// so no zone data beyond the C library's is loaded for a tick.
std::unique_ptr<ZoneOffsets> systemZoneOffsets();

// A zone named by its IANA identifier, from the platform's zone data: ICU's
// on Linux (zone_offsets_linux.cpp), Core Foundation's on the Mac
// (zone_offsets_macos.cpp). Fails for a name the platform does not know.
Expected<std::unique_ptr<ZoneOffsets>> namedZoneOffsets(const std::string& id);

}  // namespace quillon
