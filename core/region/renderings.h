#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "region/region.h"
#include "util/instant.h"

namespace quillon {

class PlatformFormats;
class ZoneOffsets;

// What people read, rendered for one region: dates and times in the
// platform's short styles ("12/16/2026, 3:14 PM" in en_US, "16.12.2026,
// 15:14" in de_DE), with the whole year where the style has two digits, on
// the region's clock and in its zone, and sizes in the platform's file style. A program makes one for its run and hands
// it to whatever renders (the tick's outside world, the cleanup's summary, a wait reason, the companion's commands).
//
// The platform's formatters (ICU on Linux, Core Foundation on the Mac) are
// made on the first rendering, so one that renders nothing costs nothing.
// When they cannot be had (ICU cannot be loaded), or fail at a text (Core
// Foundation has no locale for a name that is not UTF-8), texts keep to
// forms that need no locale data: "2026-12-16 19:14", or "7:14 PM" on a 12-hour clock;
// a number has a full stop for its decimal mark and no grouping.
//
// Times are shown at the offsets the calendar reckons with
// (util/zone_offsets.h), so a rendering never disagrees with the schedule it
// describes: with no zone named, the system zone's, read at each rendering;
// a named zone's from the system's tz database, as Calendar::forZone reads
// it. A zone that cannot be had (a name the zone data does not know) shows
// UTC, and the text says so with "UTC" after it.
//
// Not to be shared between threads (the formatters are kept).
class Renderings {
 public:
  // The user's own region, read at this call (region/user_locale.h), in the
  // system's zone. On the Mac the renderings take the formats of the user's
  // current locale, which carry the user's own date and number formats and
  // 24-hour switch from System Settings; elsewhere the POSIX locale
  // variables and the locale's clock.
  static Renderings user();
  // A region given by its locales, zone and clock alone.
  explicit Renderings(Region region);
  // The same without the platform's formatters: the forms that need no
  // locale data, as when ICU cannot be loaded.
  static Renderings plain(Region region);

  Renderings(Renderings&&) noexcept;
  Renderings& operator=(Renderings&&) noexcept;
  ~Renderings();

  const Region& region() const { return region_; }

  // Short time alone: "3:14 PM" in en_US, "15:14" in de_DE.
  std::string shortTime(Instant at) const;
  // Short numeric date and short time: "12/16/2026, 3:14 PM" in en_US. The
  // year is always whole: two digits would show 9999 as "12/31/99", and
  // 2000 as "00", both read as another century.
  std::string shortDateTime(Instant at) const;
  // The weekday, the day, the month's short name and the time, in the
  // locale's order: "Thu, Dec 17, 9:00 AM" in en_US, "Do., 17. Dez., 09:00"
  // in de_DE. Without the platform's formatters, the plain form after the
  // weekday's English abbreviation ("Thu 2026-12-17 09:00").
  std::string weekdayDateTime(Instant at) const;
  // A time of day as the region's clock shows it, in any zone ("12:30 PM");
  // `hour` 0-23, `minute` 0-59.
  std::string timeOfDay(int hour, int minute) const;
  // "Zero KB", "1 byte", "1.5 GB" ("1,5 GB" in German): region/file_size.h.
  std::string fileSize(std::int64_t bytes) const;
  // A span of time in its largest unit and the next, rounded down to the
  // minute, in plain English whatever the region (util/duration_text.h):
  // "2 hours 5 minutes", "1 day 4 hours", "under a minute". A span always
  // stands in an English sentence ("in 3 days 4 hours", "5 minutes ago",
  // "more than 12 hours old"), where the locale's units would mix two
  // languages ("in 3 j et 4 h"); the platforms' relative formatters, which
  // could say it all in the locale's words, write a single unit only.
  std::string duration(double seconds) const;

  // Everything that decides shortDateTime(at) besides the platform's
  // formatters being there: the instant, the locale, the clock, the zone's
  // offset at that instant and the platform's version. Equal keys give
  // equal texts, so a rendering can be remembered across runs under its
  // key, as long as it was made with the formatters. Known without loading
  // them; absent where the text can change without the key changing (a
  // named zone, the platform's default locale, the user's own formats on
  // the Mac) or the offset cannot be read.
  std::optional<std::string> dateTimeKey(Instant at) const;
  // Whether the texts come from the platform's formatters (made now, if
  // they have not been yet).
  bool hasPlatformFormats() const { return formats() != nullptr; }

 private:
  enum class Source { user, given, plain };
  Renderings(Region region, Source source);

  // The platform's formatters, made on the first call; nullptr when there
  // are none.
  PlatformFormats* formats() const;

  Region region_;
  Source source_;
  mutable std::unique_ptr<PlatformFormats> formats_;
  mutable bool formatsAsked_ = false;
  // The named zone, read on the first rendering that shows it; nullptr when
  // it cannot be had.
  const ZoneOffsets* namedZone() const;
  mutable std::unique_ptr<ZoneOffsets> namedZone_;
  mutable bool namedZoneAsked_ = false;
};

}  // namespace quillon
