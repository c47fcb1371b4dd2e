// Named zones on Linux from ICU's data, through ICU's C interface
// (util/icu_library.h), so that ICU is loaded only when a calendar for a
// named zone is made.

#include <new>

#include "util/icu_library.h"
#include "util/zone_offsets.h"

namespace quillon {

namespace {

std::string zoneId(const IcuFunctions& icu, const UCalendar* calendar) {
  const auto id = icuWritten<char16_t>([&](char16_t* buffer, std::int32_t capacity, UErrorCode* status) {
    return icu.ucal_getTimeZoneID(calendar, buffer, capacity, status);
  });
  return id ? utf8Text(icu, *id) : std::string();
}

// A Gregorian calendar in the zone answers with the zone's offsets at any
// instant. Setting its time changes its fields, so, like Calendar itself,
// it is not to be shared between threads.
class IcuZoneOffsets final : public ZoneOffsets {
 public:
  IcuZoneOffsets(const IcuFunctions& icu, IcuOwner<UCalendar> calendar) : icu_(icu), calendar_(std::move(calendar)) {}

  std::optional<std::int64_t> offset(std::int64_t unixSecond) const override {
    UErrorCode status = U_ZERO_ERROR;
    icu_.ucal_setMillis(calendar_.get(), static_cast<UDate>(unixSecond) * 1000.0, &status);
    const std::int32_t raw = icu_.ucal_get(calendar_.get(), UCAL_ZONE_OFFSET, &status);
    const std::int32_t daylight = icu_.ucal_get(calendar_.get(), UCAL_DST_OFFSET, &status);
    if (U_FAILURE(status)) return std::nullopt;
    return (static_cast<std::int64_t>(raw) + daylight) / 1000;
  }

  std::string id() const override { return zoneId(icu_, calendar_.get()); }

  std::unique_ptr<ZoneOffsets> clone() const override {
    UErrorCode status = U_ZERO_ERROR;
    IcuOwner<UCalendar> copy(icu_.ucal_clone(calendar_.get(), &status), icu_.ucal_close);
    // ICU fails a copy only for want of memory, as new does.
    if (U_FAILURE(status) || !copy) throw std::bad_alloc();
    return std::make_unique<IcuZoneOffsets>(icu_, std::move(copy));
  }

 private:
  const IcuFunctions& icu_;
  IcuOwner<UCalendar> calendar_;
};

}  // namespace

Expected<std::unique_ptr<ZoneOffsets>> namedZoneOffsets(const std::string& id) {
  const auto& library = icuLibrary();
  if (!library) return std::unexpected(library.error());
  const IcuFunctions& icu = *library;
  const std::u16string zone = icuText(icu, id);
  UErrorCode status = U_ZERO_ERROR;
  IcuOwner<UCalendar> calendar(
      icu.ucal_open(zone.c_str(), static_cast<std::int32_t>(zone.size()), "en_US_POSIX", UCAL_GREGORIAN, &status),
      icu.ucal_close);
  if (U_FAILURE(status) || !calendar) {
    return failure("Couldn't make a calendar for the time zone " + id + ": " + icu.u_errorName(status));
  }
  // ICU stands its unknown zone in for a name it does not know.
  if (zoneId(icu, calendar.get()) == "Etc/Unknown") return failure("Unknown time zone " + id);
  return std::make_unique<IcuZoneOffsets>(icu, std::move(calendar));
}

}  // namespace quillon
