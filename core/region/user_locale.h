#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "region/region.h"

// The user's rendering locales, per category, and the user's clock. ICU's
// own default locale does not serve: it follows LC_MESSAGES rather than the
// category of what is rendered, and an agent started by the launch service
// on macOS has no locale variables at all. Everything here answers ICU
// locale identifiers and reads the environment or the platform afresh on
// every call; none of it depends on setlocale having been called.
namespace quillon {

enum class LocaleCategory { time, numeric };

// The user's region: the locales of dates and of numbers and the clock
// below, in the system's zone.
Region userRegion();

// The platform's half (user_locale_linux.cpp, user_locale_macos.cpp).
// macOS: the current locale of the user's preferences for every category,
// and the 12/24-hour switch of the system settings. Elsewhere: the POSIX
// variables, and the locale's own clock.
std::string userLocale(LocaleCategory category);
HourClock userHourClock();

// The POSIX variables: LC_ALL, then the category's (LC_TIME, LC_NUMERIC),
// then LANG; an empty variable counts as unset. None set: the C locale.
std::string localeFromEnvironment(LocaleCategory category);

// A POSIX locale name (language[_territory][.codeset][@modifier]) as an ICU
// identifier: "de_DE.UTF-8" gives "de_DE", "sr_RS@latin" "sr_Latn_RS",
// "C" and "POSIX" (with any codeset) "en_US_POSIX". The codeset and a
// modifier ICU has no use for ("@euro") are dropped; a name that is not of
// that form is treated as the C locale, as setlocale would.
std::string icuLocaleFromPosix(std::string_view name);

// The identifier of the platform's current locale ("en_GB",
// "zh-Hans_CN", "en_US@rg=dezzzz") as an ICU identifier; absent when it is
// empty or not a locale identifier at all.
std::optional<std::string> icuLocaleFromPlatform(std::string_view identifier);

// The user's clock from the two switches of the platform's preferences
// (absent when unset); 24 hours wins when both are on.
HourClock hourClockFrom(std::optional<bool> force24Hour, std::optional<bool> force12Hour);

}  // namespace quillon
