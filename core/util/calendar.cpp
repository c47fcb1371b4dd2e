#include "util/calendar.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <limits>

#include "util/user_locale.h"

namespace quillon {

namespace {

// ICU works in milliseconds since the epoch; fields beyond this span are
// outside what its calendars compute reliably.
constexpr double kMaxMillis = 1e16;

bool representable(Instant at) {
  const double ms = at.unixSeconds() * 1000.0;
  return std::isfinite(ms) && std::fabs(ms) < kMaxMillis;
}

UDate toUDate(Instant at) { return at.unixSeconds() * 1000.0; }
Instant fromUDate(UDate date) { return Instant::fromUnixSeconds(date / 1000.0); }

icu::Locale localeFor(const std::string& id) {
  return id.empty() ? icu::Locale::getDefault() : icu::Locale(id.c_str());
}

}  // namespace

struct Calendar::Impl {
  // Lenient, so that the skipped and repeated wall-time options take effect
  // (a non-lenient calendar rejects a wall time inside a gap outright). The
  // lenient roll-over of out-of-range fields is prevented by checking hour
  // and minute before they are set.
  std::unique_ptr<icu::Calendar> calendar;
  // The strict Gregorian reader in the same zone, made on first use.
  std::unique_ptr<icu::Calendar> strict;

  // Points the calendar at `at`; false when ICU cannot represent it.
  bool moveTo(Instant at) {
    if (!representable(at)) return false;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(at), status);
    return U_SUCCESS(status);
  }

  std::optional<Instant> current() {
    UErrorCode status = U_ZERO_ERROR;
    const UDate date = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromUDate(date);
  }

  int field(Instant at, UCalendarDateFields which) {
    if (!moveTo(at)) return 0;
    UErrorCode status = U_ZERO_ERROR;
    const int value = calendar->get(which, status);
    return U_SUCCESS(status) ? value : 0;
  }

  std::optional<Instant> wallTime(Instant day, int hour, int minute) {
    if (!moveTo(day)) return std::nullopt;
    calendar->set(UCAL_HOUR_OF_DAY, hour);
    calendar->set(UCAL_MINUTE, minute);
    calendar->set(UCAL_SECOND, 0);
    calendar->set(UCAL_MILLISECOND, 0);
    return current();
  }
};

Calendar::Calendar(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Calendar::Calendar(const Calendar& other)
    : impl_(std::make_unique<Impl>(Impl{std::unique_ptr<icu::Calendar>(other.impl_->calendar->clone()), nullptr})) {}
Calendar& Calendar::operator=(const Calendar& other) {
  if (this != &other) *this = Calendar(other);
  return *this;
}
Calendar::Calendar(Calendar&&) noexcept = default;
Calendar& Calendar::operator=(Calendar&&) noexcept = default;
Calendar::~Calendar() = default;

Expected<Calendar> Calendar::make(const Region& region) {
  std::unique_ptr<icu::TimeZone> zone;
  if (region.timeZone.empty()) {
    // Asked afresh (createDefault would keep the zone of its first call for
    // the life of the process), so a change of zone applies to the next
    // calendar made.
    zone.reset(icu::TimeZone::detectHostTimeZone());
  } else {
    zone.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(region.timeZone)));
    if (*zone == icu::TimeZone::getUnknown()) return failure("Unknown time zone " + region.timeZone);
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(
      icu::Calendar::createInstance(zone.release(), localeFor(region.locale), status));
  if (U_FAILURE(status) || !calendar) {
    return failure(std::string("Couldn't create a calendar: ") + u_errorName(status));
  }
  calendar->setLenient(true);
  calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
  calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
  return Calendar(std::make_unique<Impl>(Impl{std::move(calendar), nullptr}));
}

Region Region::current() {
  return Region{
      .locale = userLocale(LocaleCategory::time),
      .timeZone = {},
      .numberLocale = userLocale(LocaleCategory::numeric),
      .hourClock = userHourClock(),
  };
}

Calendar Calendar::current() {
  if (auto calendar = make(Region::current())) return std::move(*calendar);
  // The default zone always exists; ICU falls back to GMT when it cannot
  // tell the system's.
  return std::move(*make({"en_US_POSIX", "Etc/UTC"}));
}

std::optional<Instant> Calendar::startOfDay(Instant at) const { return impl_->wallTime(at, 0, 0); }

std::optional<Instant> Calendar::addingDays(Instant at, std::int64_t days) const {
  if (days < std::numeric_limits<int32_t>::min() || days > std::numeric_limits<int32_t>::max()) return std::nullopt;
  if (!impl_->moveTo(at)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  impl_->calendar->add(UCAL_DATE, static_cast<int32_t>(days), status);
  if (U_FAILURE(status)) return std::nullopt;
  const auto result = impl_->current();
  if (!result || !representable(*result)) return std::nullopt;
  return result;
}

int Calendar::weekday(Instant at) const { return impl_->field(at, UCAL_DAY_OF_WEEK); }
int Calendar::hour(Instant at) const { return impl_->field(at, UCAL_HOUR_OF_DAY); }
int Calendar::minute(Instant at) const { return impl_->field(at, UCAL_MINUTE); }

std::optional<Instant> Calendar::settingTime(Instant day, std::int64_t hour, std::int64_t minute) const {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
  return impl_->wallTime(day, static_cast<int>(hour), static_cast<int>(minute));
}

std::optional<Instant> Calendar::strictGregorian(const DateFields& fields) const {
  UErrorCode status = U_ZERO_ERROR;
  if (!impl_->strict) {
    auto strict = std::make_unique<icu::GregorianCalendar>(impl_->calendar->getTimeZone(),
                                                           icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) return std::nullopt;
    strict->setLenient(false);
    impl_->strict = std::move(strict);
  }
  icu::Calendar& strict = *impl_->strict;
  strict.clear();
  strict.set(UCAL_YEAR, fields.year);
  strict.set(UCAL_MONTH, fields.month - 1);
  strict.set(UCAL_DATE, fields.day);
  strict.set(UCAL_HOUR_OF_DAY, fields.hour);
  strict.set(UCAL_MINUTE, fields.minute);
  strict.set(UCAL_SECOND, fields.second);
  const UDate date = strict.getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return fromUDate(date);
}

std::string Calendar::timeZoneId() const {
  icu::UnicodeString id;
  impl_->calendar->getTimeZone().getID(id);
  std::string text;
  id.toUTF8String(text);
  return text;
}

}  // namespace quillon
