#include "region/renderings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "region/platform_formats.h"
#include "region/user_locale.h"
#include "util/civil_date.h"
#include "util/duration_text.h"
#include "util/zone_offsets.h"

namespace quillon {

namespace {

// The whole second of `at`; absent beyond some 30 million years, which no
// rendering shows.
std::optional<std::int64_t> wholeSecond(Instant at) {
  const double second = std::floor(at.unixSeconds());
  if (!std::isfinite(second) || std::fabs(second) > 1e15) return std::nullopt;
  return static_cast<std::int64_t>(second);
}

// The system zone's offset from UTC at `at`, as the calendar reckons it (the
// C library's, read afresh). Renderings for a region with no zone named use
// it rather than the platform's default zone, which is the platform's
// separate reading of the system's, kept for the life of the process: a
// long-lived program would go on showing the zone it started in. Absent
// when the C library cannot tell.
std::optional<std::int64_t> systemOffsetAt(Instant at) {
  const auto second = wholeSecond(at);
  return second ? systemZoneOffsets()->offset(*second) : std::nullopt;
}

// Without the platform's formatters there are no locale forms: the wall time
// in a form that reads the same everywhere ("2026-12-16 19:14", "7:14 PM" on
// a 12-hour clock), at the zone's offset.
std::string plainDateTime(Instant at, DatePart date, const ShownZone& zone, HourClock clock) {
  const auto second = wholeSecond(at);
  if (!second || !zone.offset) return {};
  const DayAndSecond split = splitDays(*second + *zone.offset);
  const auto minuteOfDay = static_cast<int>(split.second / 60);
  const int hour = minuteOfDay / 60;
  const int minute = minuteOfDay % 60;
  std::array<char, 64> text{};
  int length = 0;
  if (date != DatePart::none) {
    const CivilDate day = civilFromDays(split.day);
    const char* weekday = kWeekdayAbbreviations[static_cast<std::size_t>(weekdayOfDays(split.day) - 1)].data();
    length =
        std::snprintf(text.data(), text.size(), "%s%s%04lld-%02u-%02u ", date == DatePart::weekdayDate ? weekday : "",
                      date == DatePart::weekdayDate ? " " : "", static_cast<long long>(day.year), day.month, day.day);
  }
  if (clock == HourClock::twelveHour) {
    length += std::snprintf(text.data() + length, text.size() - static_cast<std::size_t>(length), "%d:%02d %s",
                            hour % 12 == 0 ? 12 : hour % 12, minute, hour < 12 ? "AM" : "PM");
  } else {
    length +=
        std::snprintf(text.data() + length, text.size() - static_cast<std::size_t>(length), "%02d:%02d", hour, minute);
  }
  return std::string(text.data(), static_cast<std::size_t>(std::clamp(length, 0, 63)));
}

// Where a time is shown: at an offset (else the platform's default zone),
// and whether that offset is UTC standing in for a zone that could not be
// had, which the text then says.
struct ZoneAt {
  ShownZone shown;
  bool utcInstead = false;
};

// The platform's text, or the plain form where the platform has none or
// fails: an empty answer is its failure, never a text to show.
std::string dateTimeText(PlatformFormats* platform, Instant at, DatePart date, const ZoneAt& zone, HourClock clock) {
  std::string text = platform != nullptr ? platform->dateTime(at, date, zone.shown) : std::string();
  if (text.empty()) text = plainDateTime(at, date, zone.shown, clock);
  if (zone.utcInstead && !text.empty()) text += " UTC";
  return text;
}

// The zone of a region's renderings at `at`: the named zone's offset, from
// the zone data the calendar reckons with (util/zone_offsets.h) rather than
// the platform's formatters (ICU's copy of the zones on Linux is as old as
// the ICU release, and Core Foundation shows GMT for a name it does not
// know without saying so); UTC, said so, where that zone cannot be had;
// with no zone named, the system's.
ZoneAt zoneAt(const Region& region, const ZoneOffsets* named, Instant at) {
  if (region.timeZone.empty()) return {.shown = {systemOffsetAt(at)}};
  const auto second = wholeSecond(at);
  const auto offset = named != nullptr && second ? named->offset(*second) : std::nullopt;
  if (!offset) return {.shown = {0}, .utcInstead = true};
  return {.shown = {offset}};
}

// Raised whenever what is asked of the platform changes, so that equal keys
// keep meaning equal texts across versions of Quillon.
constexpr std::string_view kFormsRevision = "forms 2";

const char* clockName(HourClock clock) {
  switch (clock) {
    case HourClock::locale:
      return "locale";
    case HourClock::twelveHour:
      return "12";
    case HourClock::twentyFourHour:
      return "24";
  }
  return "?";
}

}  // namespace

Renderings::Renderings(Region region, Source source) : region_(std::move(region)), source_(source) {}
Renderings::Renderings(Region region) : Renderings(std::move(region), Source::given) {}
Renderings::Renderings(Renderings&&) noexcept = default;
Renderings& Renderings::operator=(Renderings&&) noexcept = default;
Renderings::~Renderings() = default;

Renderings Renderings::user() { return Renderings(userRegion(), Source::user); }

Renderings Renderings::plain(Region region) { return Renderings(std::move(region), Source::plain); }

const ZoneOffsets* Renderings::namedZone() const {
  if (!namedZoneAsked_ && !region_.timeZone.empty()) {
    namedZone_ = valueOrNothing(namedZoneOffsets(region_.timeZone)).value_or(nullptr);
  }
  namedZoneAsked_ = true;
  return namedZone_.get();
}

PlatformFormats* Renderings::formats() const {
  if (!formatsAsked_ && source_ != Source::plain) {
    formats_ = platformFormats(region_, source_ == Source::user ? RegionSource::user : RegionSource::given);
  }
  formatsAsked_ = true;
  return formats_.get();
}

std::string Renderings::shortTime(Instant at) const {
  return dateTimeText(formats(), at, DatePart::none, zoneAt(region_, namedZone(), at), region_.hourClock);
}

std::string Renderings::shortDateTime(Instant at) const {
  return dateTimeText(formats(), at, DatePart::shortDate, zoneAt(region_, namedZone(), at), region_.hourClock);
}

std::string Renderings::weekdayDateTime(Instant at) const {
  return dateTimeText(formats(), at, DatePart::weekdayDate, zoneAt(region_, namedZone(), at), region_.hourClock);
}

std::string Renderings::timeOfDay(int hour, int minute) const {
  // On the first day of 1970 at offset zero, which no daylight saving moves.
  const Instant at = Instant::fromUnixSeconds(static_cast<double>(hour * 3600 + minute * 60));
  return dateTimeText(formats(), at, DatePart::none, ZoneAt{.shown = {0}}, region_.hourClock);
}

std::string Renderings::fileSize(std::int64_t bytes) const {
  return fileSizeText(bytes, [this](const Decimal& number) {
    if (PlatformFormats* platform = formats()) {
      std::string text = platform->decimal(number);
      if (!text.empty()) return text;
    }
    return decimalText(number);
  });
}

std::string Renderings::duration(double seconds) const { return durationText(durationParts(seconds)); }

std::optional<std::string> Renderings::dateTimeKey(Instant at) const {
  if (source_ == Source::plain || !region_.timeZone.empty() || region_.locale.empty()) return std::nullopt;
  const auto version = platformFormatsVersion(source_ == Source::user ? RegionSource::user : RegionSource::given);
  const auto second = wholeSecond(at);
  const auto offset = systemOffsetAt(at);
  if (!version || !second || !offset) return std::nullopt;
  // The whole second, not the minute: a date format may show seconds. The
  // forms' revision goes first, so a text remembered before the forms
  // changed (two-digit years) is not taken for one of today's.
  return std::string(kFormsRevision) + " " + *version + " " + region_.locale + " " + clockName(region_.hourClock) +
         " " + std::to_string(*second) + " " + std::to_string(*offset);
}

}  // namespace quillon
