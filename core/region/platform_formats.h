#pragma once

// The platform's half of the renderings for people, behind renderings.h:
// ICU on Linux (platform_formats_linux.cpp), Core Foundation's formatters on
// the Mac (platform_formats_macos.cpp). They only fetch texts from the
// platform; what to ask for, and the forms without it, are decided in
// renderings.cpp and file_size.cpp.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "region/file_size.h"
#include "region/region.h"
#include "util/instant.h"

namespace quillon {

// The zone a time is shown in: a fixed offset (seconds east of UTC), else
// the platform's default zone. Named zones are reckoned before
// (renderings.cpp), from the zone data the calendar uses.
struct ShownZone {
  std::optional<std::int64_t> offset;
};

// The date shown before the time: none, the short numeric date
// ("12/16/2026"), or the weekday, the day and the month's short name in the
// locale's order ("Thu, Dec 17").
enum class DatePart { none, shortDate, weekdayDate };

// Whose region a set of formats serves: the user's own, whose formats the
// platform may know beyond its locale (the user's date formats and clock
// from System Settings on the Mac), or one given by its locales alone.
enum class RegionSource { user, given };

class PlatformFormats {
 public:
  virtual ~PlatformFormats() = default;
  // The short time of `at`, after the date that `date` asks for, on the
  // region's clock; empty when the platform fails.
  virtual std::string dateTime(Instant at, DatePart date, const ShownZone& zone) = 0;
  // `number` in the number locale, with its decimal mark and grouping;
  // empty when the platform fails.
  virtual std::string decimal(const Decimal& number) = 0;
};

// The platform's formats for `region`; nullptr when the platform has none
// here (ICU cannot be loaded).
std::unique_ptr<PlatformFormats> platformFormats(const Region& region, RegionSource source);

// What, besides the region, decides the platform's texts, known without
// loading anything (ICU's version and library on Linux); absent where the
// texts can change without notice (the user's own formats on the Mac).
std::optional<std::string> platformFormatsVersion(RegionSource source);

}  // namespace quillon
