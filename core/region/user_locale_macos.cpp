#include <CoreFoundation/CoreFoundation.h>

#include "util/core_foundation_macos.h"
#include "region/user_locale.h"

namespace quillon {

namespace {

// The identifier of the current locale, built from the user's preferences
// rather than the environment (an agent started by the launch service has
// no locale variables).
std::optional<std::string> currentLocaleIdentifier() {
  const cf::Owned<CFLocaleRef> locale(CFLocaleCopyCurrent());
  if (!locale) return std::nullopt;
  // Borrowed from the locale: read before the locale goes.
  return cf::text(CFLocaleGetIdentifier(locale.get()));
}

std::optional<bool> globalSwitch(CFStringRef key) {
  const cf::Owned<CFPropertyListRef> value(CFPreferencesCopyAppValue(key, kCFPreferencesAnyApplication));
  return cf::flag(value.get());
}

}  // namespace

// The same locale serves every category: the system settings have one
// region, and dates and numbers both follow it.
std::string userLocale(LocaleCategory category) {
  if (const auto identifier = currentLocaleIdentifier()) {
    if (auto icu = icuLocaleFromPlatform(*identifier)) return *icu;
  }
  return localeFromEnvironment(category);
}

HourClock userHourClock() {
  return hourClockFrom(globalSwitch(CFSTR("AppleICUForce24HourTime")), globalSwitch(CFSTR("AppleICUForce12HourTime")));
}

}  // namespace quillon
