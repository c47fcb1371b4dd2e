#pragma once

#include <string>
#include <string_view>

#include "util/calendar.h"
#include "util/instant.h"

namespace quillon {

struct IcuFunctions;

// Renderings for people, in a region's locale and time zone (the user's by
// default), on the region's clock. ICU's short styles are the ones the
// platform shows: "3:14 PM" in en_US, "15:14" in de_DE.
std::string shortTime(Instant at, const Region& region = Region::current());
// Short numeric date and short time: "12/16/26, 3:14 PM" in en_US.
std::string shortDateTime(Instant at, const Region& region = Region::current());

// The weekday, the day, the month's short name and the time, in the
// locale's order: "Thu, Dec 17, 9:00 AM" in en_US, "Do., 17. Dez., 09:00" in
// de_DE. Without ICU, the plain form below after an English weekday.
std::string weekdayDateTime(Instant at, const Region& region = Region::current());

// The same through `icu` (util/icu_library.h), which the two above load on
// first use. Without it (nullptr: ICU cannot be loaded) the renderings keep
// to a form that needs no locale data: "2026-12-16 19:14", or "7:14 PM" on
// a 12-hour clock, on the system's clock; a named zone shows UTC, followed
// by "UTC" unless it is UTC itself.
std::string shortTime(Instant at, const Region& region, const IcuFunctions* icu);
std::string shortDateTime(Instant at, const Region& region, const IcuFunctions* icu);

// The ICU date pattern `pattern` on `clock`. For 24 hours: hours 0-23 and no
// day period ("h:mm a" gives "H:mm"). For 12 hours: the hour field and day
// period of `twelveHourTime`, the locale's own 12-hour time of day, placed
// as there ("HH:mm" with "h:mm a" gives "h:mm a"; with "aK:mm", "aK:mm").
// The locale's clock, or a pattern without hours, leaves it as it is.
std::string patternOnClock(std::string_view pattern, HourClock clock, std::string_view twelveHourTime);

}  // namespace quillon
