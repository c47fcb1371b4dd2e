// Spans of time on the Mac come from Foundation (foundation_duration_macos.mm),
// which is Objective-C and not part of the open-source Core Foundation. Here
// the seam answers as it does when the formatter fails, so the renderings
// take their own form.

#include "region/foundation_duration.h"

namespace quillon {

std::string foundationDuration(const std::vector<DurationPart>&, const std::string&) { return {}; }

}  // namespace quillon
