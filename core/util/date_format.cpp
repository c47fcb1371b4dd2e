#include "util/date_format.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace quillon {

namespace {

std::string render(Instant at, icu::DateFormat::EStyle dateStyle, const Region& region) {
  const icu::Locale locale = region.locale.empty() ? icu::Locale::getDefault() : icu::Locale(region.locale.c_str());
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateTimeInstance(dateStyle, icu::DateFormat::kShort, locale));
  if (!format) return {};
  if (!region.timeZone.empty()) {
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(region.timeZone)));
  }
  icu::UnicodeString text;
  format->format(at.unixSeconds() * 1000.0, text);
  std::string utf8;
  text.toUTF8String(utf8);
  return utf8;
}

}  // namespace

std::string shortTime(Instant at, const Region& region) { return render(at, icu::DateFormat::kNone, region); }

std::string shortDateTime(Instant at, const Region& region) { return render(at, icu::DateFormat::kShort, region); }

}  // namespace quillon
