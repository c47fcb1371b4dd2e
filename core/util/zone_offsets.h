#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

// A zone named by its IANA identifier ("Europe/Berlin") or by a fixed
// offset from UTC ("GMT+05:30"), read the same way on every platform
// (zone_offsets.cpp): a fixed offset is reckoned here, any other name is
// first checked as below and then looked up in the system's tz database, by
// zone_offsets_linux.cpp in /usr/share/zoneinfo (the C library's own data,
// so a named zone agrees with the system's) and by Core Foundation on the
// Mac (zone_offsets_macos.cpp). Fails, saying why, for a name refused here
// or unknown to the zone data, and on Linux for a zone file that is not
// well-formed.
Expected<std::unique_ptr<ZoneOffsets>> namedZoneOffsets(const std::string& id);

// The offset, in seconds east of UTC, that a name of the form "GMT", a sign,
// the hours (one or two digits) and optionally the minutes (two digits,
// after a colon or not) states: "GMT+5", "GMT-0330", "GMT+05:30", up to 18
// hours either way (as far as Core Foundation makes fixed zones). "GMT+5"
// is five hours east, as ICU and Core Foundation read it (the tz database's
// "Etc/GMT+5", after POSIX, is five hours west). Absent for a name that does
// not start with "GMT+" or "GMT-"; fails for one that does and is not of
// that form.
Expected<std::optional<std::int64_t>> fixedZoneOffset(std::string_view name);

// Whether `name` can name a zone of the zone folder: relative, without
// empty, "." or ".." parts, of the letters, digits and "/_+-" that the tz
// database's names use, and not in its right/ folder (zones that count leap
// seconds). Fails, saying why, for any other name, above all one that could
// lead out of the folder.
Expected<void> checkZoneName(std::string_view name);

// The zone that the platform's zone data holds under `name`, a name that
// checkZoneName has let through (zone_offsets_linux.cpp,
// zone_offsets_macos.cpp).
Expected<std::unique_ptr<ZoneOffsets>> zoneDataOffsets(const std::string& name);

}  // namespace quillon
