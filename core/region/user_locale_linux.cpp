#include "region/user_locale.h"

namespace quillon {

// Off macOS the environment is the user's only statement of a locale, and
// no system setting overrides the locale's clock.
std::string userLocale(LocaleCategory category) { return localeFromEnvironment(category); }

HourClock userHourClock() { return HourClock::locale; }

}  // namespace quillon
