#pragma once

#include <string_view>
#include <vector>

#include "snapshots/local_snapshot.h"
#include "util/calendar.h"

namespace quillon {

// The snapshots of a "tmutil listlocalsnapshotdates" listing, their stamps
// read with `calendar`, newest first (stable for equal instants). Every line
// that is not, once trimmed of horizontal space, a valid stamp is skipped:
// headings, blank lines, full snapshot names.
std::vector<LocalSnapshot> parseSnapshotDates(std::string_view text, const Calendar& calendar);

}  // namespace quillon
