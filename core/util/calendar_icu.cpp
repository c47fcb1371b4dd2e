// Named zones from ICU's data.

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "util/zone_offsets.h"

namespace quillon {

namespace {

// Looks a zone up by name in ICU and answers its UTC offset in seconds at a given instant. A name
// must pass the lookup before an object is built, and clone copies the ICU zone rather than
// sharing it.
class IcuZoneOffsets final : public ZoneOffsets {
 public:
  explicit IcuZoneOffsets(std::unique_ptr<icu::TimeZone> zone) : zone_(std::move(zone)) {}

  std::optional<std::int64_t> offset(std::int64_t unixSecond) const override {
    std::int32_t raw = 0;
    std::int32_t daylight = 0;
    UErrorCode status = U_ZERO_ERROR;
    // ICU takes milliseconds; false says the time is UTC, not wall time, so a repeated hour is not
    // ambiguous.
    zone_->getOffset(static_cast<UDate>(unixSecond) * 1000.0, false, raw, daylight, status);
    if (U_FAILURE(status)) return std::nullopt;
    // Berlin in summer: 3,600,000 + 3,600,000 ms gives 7200 seconds.
    return (static_cast<std::int64_t>(raw) + daylight) / 1000;
  }

  std::string id() const override {
    icu::UnicodeString id;
    zone_->getID(id);
    std::string text;
    id.toUTF8String(text);
    return text;
  }

  std::unique_ptr<ZoneOffsets> clone() const override {
    return std::make_unique<IcuZoneOffsets>(std::unique_ptr<icu::TimeZone>(zone_->clone()));
  }

 private:
  std::unique_ptr<icu::TimeZone> zone_;
};

}  // namespace

Expected<std::unique_ptr<ZoneOffsets>> namedZoneOffsets(const std::string& id) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
  // ICU answers an unrecognised name with its unknown zone, which acts like GMT, so a null check
  // alone would let a misspelling pass as offset 0.
  if (!zone || *zone == icu::TimeZone::getUnknown()) return failure("Unknown time zone " + id);
  return std::make_unique<IcuZoneOffsets>(std::move(zone));
}

}  // namespace quillon
