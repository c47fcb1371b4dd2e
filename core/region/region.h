#pragma once

#include <string>

namespace quillon {

// Which clock times of day are shown in: the locale's own, or one that the
// user has chosen over it.
enum class HourClock { locale, twelveHour, twentyFourHour };

// Where people read what Quillon renders: the locale identifier of dates and
// times ("en_US", "de_DE"), an IANA time zone ("Europe/Berlin"), the locale
// of numbers, and the user's clock. Dates and numbers can follow different
// locales (LC_TIME and LC_NUMERIC). An empty `locale` means the platform's
// default locale, an empty `numberLocale` the same as `locale`, an empty
// `timeZone` the system's (TZ, else /etc/localtime).
struct Region {
  std::string locale;
  std::string timeZone;
  std::string numberLocale{};
  HourClock hourClock = HourClock::locale;

  bool operator==(const Region&) const = default;
};

}  // namespace quillon
