#pragma once

// The Mac half's spans of time: Foundation's date components formatter,
// which only Objective-C reaches (foundation_duration_macos.mm).

#include <string>
#include <vector>

#include "util/duration_text.h"

namespace quillon {

// `parts` (never empty) as the formatter writes them in its short units
// style ("2 hr, 5 min") for the locale `identifier` ("de_DE"), or for the
// user's current locale, with the user's own settings, when it is empty;
// empty when the formatter fails.
std::string foundationDuration(const std::vector<DurationPart>& parts, const std::string& identifier);

}  // namespace quillon
