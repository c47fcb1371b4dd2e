#pragma once

#include <string>
#include <string_view>

#include "region/region.h"

namespace quillon {

// The date pattern `pattern` (Unicode's date field symbols, as ICU and
// Core Foundation write them) on `clock`. For 24 hours: hours 0-23 and no
// day period ("h:mm a" gives "H:mm"). For 12 hours: the hour field and day
// period of `twelveHourTime`, the locale's own 12-hour time of day, placed
// as there ("HH:mm" with "h:mm a" gives "h:mm a"; with "aK:mm", "aK:mm").
// The locale's clock, or a pattern without hours, leaves it as it is.
std::string patternOnClock(std::string_view pattern, HourClock clock, std::string_view twelveHourTime);

// The date pattern `pattern` with every two-digit year ("yy", "YY") made
// the whole year ("y", "Y"): "M/d/yy, h:mm a" gives "M/d/y, h:mm a", so
// 9999 reads "12/31/9999" and 2000 "1/1/2000", never "12/31/99" or
// "1/1/00", which read as another century. Everything else, and a year the
// locale already writes whole ("y/MM/dd", "dd.MM.yyyy"), stays as it is.
std::string patternWithWholeYears(std::string_view pattern);

// The skeleton of the weekday, the day, the month's short name and the time
// ("EEEdMMMjmm"), whose hour is the locale's own ("j"), or "h" or "H" on a
// clock the user chose.
std::string weekdaySkeleton(HourClock clock);

}  // namespace quillon
