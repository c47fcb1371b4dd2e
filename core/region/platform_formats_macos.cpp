// The renderings' Mac half: Core Foundation's date and number formatters,
// which are the system's own. For the user's region they are made on the
// current locale (CFLocaleCopyCurrent), whose formatters carry the user's
// own date and number formats and 24-hour switch from System Settings.

#include <CoreFoundation/CoreFoundation.h>

#include <string>
#include <utility>

#include "region/date_pattern.h"
#include "region/platform_formats.h"
#include "util/core_foundation_macos.h"

namespace quillon {

namespace {

// A locale identifier ("de_DE") as a Core Foundation locale; the current
// locale when it is empty, as ICU takes its default.
cf::Owned<CFLocaleRef> localeNamed(const std::string& identifier) {
  if (identifier.empty()) return cf::Owned<CFLocaleRef>(CFLocaleCopyCurrent());
  const cf::Owned<CFStringRef> name = cf::string(identifier);
  if (!name) return cf::Owned<CFLocaleRef>(nullptr);
  return cf::Owned<CFLocaleRef>(CFLocaleCreate(kCFAllocatorDefault, name.get()));
}

void setInteger(CFNumberFormatterRef formatter, CFNumberFormatterKey key, int value) {
  const cf::Owned<CFNumberRef> number(CFNumberCreate(kCFAllocatorDefault, kCFNumberIntType, &value));
  if (number) CFNumberFormatterSetProperty(formatter, key, number.get());
}

class CoreFoundationFormats final : public PlatformFormats {
 public:
  // `clock` is applied to the locale's patterns; the user's own formats
  // come with their clock already.
  CoreFoundationFormats(cf::Owned<CFLocaleRef> dates, cf::Owned<CFLocaleRef> numbers, HourClock clock)
      : dates_(std::move(dates)), numbers_(std::move(numbers)), clock_(clock) {}

  std::string dateTime(Instant at, DatePart date, const ShownZone& zone) override {
    if (!dates_) return {};
    const cf::Owned<CFDateFormatterRef> formatter(
        CFDateFormatterCreate(kCFAllocatorDefault, dates_.get(),
                              date == DatePart::shortDate ? kCFDateFormatterShortStyle : kCFDateFormatterNoStyle,
                              kCFDateFormatterShortStyle));
    if (!formatter) return {};
    if (date == DatePart::weekdayDate) {
      const cf::Owned<CFStringRef> wanted = cf::string(weekdaySkeleton(clock_));
      const cf::Owned<CFStringRef> pattern(
          wanted ? CFDateFormatterCreateDateFormatFromTemplate(kCFAllocatorDefault, wanted.get(), 0, dates_.get())
                 : nullptr);
      if (!pattern) return {};
      CFDateFormatterSetFormat(formatter.get(), pattern.get());
    } else if (date == DatePart::shortDate || clock_ != HourClock::locale) {
      // Borrowed from the formatter: read before its format changes. The
      // user's own formats are in it already, so only the year's width
      // and the clock change.
      if (const auto pattern = cf::text(CFDateFormatterGetFormat(formatter.get()))) {
        const cf::Owned<CFStringRef> adjusted = cf::string(patternOnClock(
            patternWithWholeYears(*pattern), clock_, clock_ == HourClock::locale ? std::string() : twelveHourTime()));
        if (adjusted) CFDateFormatterSetFormat(formatter.get(), adjusted.get());
      }
    }
    if (zone.offset) {
      // Core Foundation makes fixed zones up to 18 hours only; the default
      // zone is no stand-in for one it refuses.
      const cf::Owned<CFTimeZoneRef> shown(
          CFTimeZoneCreateWithTimeIntervalFromGMT(kCFAllocatorDefault, static_cast<CFTimeInterval>(*zone.offset)));
      if (!shown) return {};
      CFDateFormatterSetProperty(formatter.get(), kCFDateFormatterTimeZone, shown.get());
    }
    const cf::Owned<CFStringRef> text(CFDateFormatterCreateStringWithAbsoluteTime(
        kCFAllocatorDefault, formatter.get(), at.unixSeconds() - kCFAbsoluteTimeIntervalSince1970));
    return cf::text(text.get()).value_or("");
  }

  std::string decimal(const Decimal& number) override {
    if (!numbers_) return {};
    const cf::Owned<CFNumberFormatterRef> formatter(
        CFNumberFormatterCreate(kCFAllocatorDefault, numbers_.get(), kCFNumberFormatterDecimalStyle));
    if (!formatter) return {};
    setInteger(formatter.get(), kCFNumberFormatterMinFractionDigits, 0);
    setInteger(formatter.get(), kCFNumberFormatterMaxFractionDigits, number.fractionDigits);
    // Already rounded to at most two fraction digits, so the nearest double
    // reads back as the same digits.
    double scale = 1;
    for (int i = 0; i < number.fractionDigits; ++i) scale *= 10;
    const double value = static_cast<double>(number.whole) + static_cast<double>(number.fraction) / scale;
    const cf::Owned<CFStringRef> text(
        CFNumberFormatterCreateStringWithValue(kCFAllocatorDefault, formatter.get(), kCFNumberFloat64Type, &value));
    return cf::text(text.get()).value_or("");
  }

 private:
  // The locale's own 12-hour time of day; asked once.
  const std::string& twelveHourTime() {
    if (!twelveHourTime_) {
      const cf::Owned<CFStringRef> pattern(
          CFDateFormatterCreateDateFormatFromTemplate(kCFAllocatorDefault, CFSTR("hmm"), 0, dates_.get()));
      twelveHourTime_ = cf::text(pattern.get()).value_or("h:mm a");
    }
    return *twelveHourTime_;
  }

  cf::Owned<CFLocaleRef> dates_;
  cf::Owned<CFLocaleRef> numbers_;
  HourClock clock_;
  std::optional<std::string> twelveHourTime_;
};

}  // namespace

std::unique_ptr<PlatformFormats> platformFormats(const Region& region, RegionSource source) {
  if (source == RegionSource::user) {
    return std::make_unique<CoreFoundationFormats>(cf::Owned<CFLocaleRef>(CFLocaleCopyCurrent()),
                                                   cf::Owned<CFLocaleRef>(CFLocaleCopyCurrent()), HourClock::locale);
  }
  return std::make_unique<CoreFoundationFormats>(
      localeNamed(region.locale), localeNamed(region.numberLocale.empty() ? region.locale : region.numberLocale),
      region.hourClock);
}

// The system's formatters follow the user's settings and the system's
// version, neither of which is known here without asking for them.
std::optional<std::string> platformFormatsVersion(RegionSource) { return std::nullopt; }

}  // namespace quillon
