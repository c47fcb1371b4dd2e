// Named zones on the Mac from Core Foundation's zone data, the system's tz
// database, which the system keeps current; no ICU of our own. Fixed offsets
// and the names' form are settled before (zone_offsets.cpp).

#include <CoreFoundation/CoreFoundation.h>

#include <cmath>
#include <utility>

#include "util/core_foundation_macos.h"
#include "util/zone_offsets.h"

namespace quillon {

namespace {

class CoreFoundationZoneOffsets final : public ZoneOffsets {
 public:
  explicit CoreFoundationZoneOffsets(cf::Owned<CFTimeZoneRef> zone) : zone_(std::move(zone)) {}

  std::optional<std::int64_t> offset(std::int64_t unixSecond) const override {
    const double offset =
        CFTimeZoneGetSecondsFromGMT(zone_.get(), static_cast<double>(unixSecond) - kCFAbsoluteTimeIntervalSince1970);
    if (!std::isfinite(offset) || std::fabs(offset) > 86400) return std::nullopt;
    return static_cast<std::int64_t>(offset);
  }

  // Borrowed from the zone: read while the zone is held.
  std::string id() const override { return cf::text(CFTimeZoneGetName(zone_.get())).value_or(""); }

  // A zone is immutable: the copy shares it.
  std::unique_ptr<ZoneOffsets> clone() const override {
    CFRetain(zone_.get());
    return std::make_unique<CoreFoundationZoneOffsets>(cf::Owned<CFTimeZoneRef>(zone_.get()));
  }

 private:
  cf::Owned<CFTimeZoneRef> zone_;
};

}  // namespace

Expected<std::unique_ptr<ZoneOffsets>> zoneDataOffsets(const std::string& id) {
  const cf::Owned<CFStringRef> name = cf::string(id);
  if (!name) return failure("Unknown time zone " + id);
  // Not an abbreviation: "EST" would otherwise name whatever the system's
  // table of abbreviations maps it to.
  cf::Owned<CFTimeZoneRef> zone(CFTimeZoneCreateWithName(kCFAllocatorDefault, name.get(), false));
  if (!zone) return failure("Unknown time zone " + id);
  return std::make_unique<CoreFoundationZoneOffsets>(std::move(zone));
}

}  // namespace quillon
