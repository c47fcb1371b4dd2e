#pragma once

#include <string>

#include "util/calendar.h"
#include "util/instant.h"

namespace quillon {

// Renderings for people, in a region's locale and time zone (the user's by
// default). ICU's short styles are the ones the platform shows: "3:14 PM"
// in en_US, "15:14" in de_DE.
std::string shortTime(Instant at, const Region& region = Region::current());
// Short numeric date and short time: "12/16/26, 3:14 PM" in en_US.
std::string shortDateTime(Instant at, const Region& region = Region::current());

}  // namespace quillon
