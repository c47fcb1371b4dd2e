// The renderings' Linux half: ICU's short date and time styles (with whole
// years, date_pattern.h) and its number formatter, through ICU's C
// interface, opened on first use (util/icu_library.h).

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "region/date_pattern.h"
#include "region/platform_formats.h"
#include "util/icu_library.h"

namespace quillon {

namespace {

// ICU's custom zone of a fixed offset: "GMT-05:00:00".
std::string fixedZoneId(std::int64_t offset) {
  const std::int64_t magnitude = offset < 0 ? -offset : offset;
  std::array<char, 32> text{};
  const int length = std::snprintf(text.data(), text.size(), "GMT%c%02lld:%02lld:%02lld", offset < 0 ? '-' : '+',
                                   static_cast<long long>(magnitude / 3600),
                                   static_cast<long long>(magnitude / 60 % 60), static_cast<long long>(magnitude % 60));
  return std::string(text.data(), static_cast<std::size_t>(std::clamp(length, 0, 31)));
}

// ICU's number skeletons for 0 to 2 fraction digits. The number comes
// already rounded, as decimal digits, so ICU only places the marks.
constexpr std::array<std::u16string_view, 3> kSkeletons = {
    u"precision-integer rounding-mode-half-up",
    u".# rounding-mode-half-up",
    u".## rounding-mode-half-up",
};

class IcuFormats final : public PlatformFormats {
 public:
  IcuFormats(const IcuFunctions& icu, Region region) : icu_(icu), region_(std::move(region)) {}

  std::string dateTime(Instant at, DatePart date, const ShownZone& zone) override {
    const char* locale = localeId(icu_, region_.locale);
    // No zone: ICU's default, which is the system's as ICU read it first.
    std::optional<std::string> zoneId;
    if (zone.offset) zoneId = fixedZoneId(*zone.offset);
    const std::u16string zoneText = icuText(icu_, zoneId.value_or(""));
    UErrorCode status = U_ZERO_ERROR;
    const IcuOwner<UDateFormat> format(icu_.udat_open(UDAT_SHORT, date == DatePart::shortDate ? UDAT_SHORT : UDAT_NONE,
                                                      locale, zoneId ? zoneText.c_str() : nullptr,
                                                      static_cast<std::int32_t>(zoneText.size()), nullptr, 0, &status),
                                       icu_.udat_close);
    if (U_FAILURE(status) || !format) return {};
    if (date == DatePart::weekdayDate) {
      const auto pattern = bestPattern(locale, weekdaySkeleton(region_.hourClock));
      if (!pattern) return {};
      icu_.udat_applyPattern(format.get(), false, pattern->c_str(), static_cast<std::int32_t>(pattern->size()));
    } else if (date == DatePart::shortDate || region_.hourClock != HourClock::locale) {
      const auto pattern = icuWritten<char16_t>([&](char16_t* buffer, std::int32_t capacity, UErrorCode* error) {
        return icu_.udat_toPattern(format.get(), false, buffer, capacity, error);
      });
      if (pattern) {
        const std::u16string adjusted = icuText(
            icu_, patternOnClock(patternWithWholeYears(utf8Text(icu_, *pattern)), region_.hourClock,
                                 region_.hourClock == HourClock::locale ? std::string() : twelveHourTime(locale)));
        icu_.udat_applyPattern(format.get(), false, adjusted.c_str(), static_cast<std::int32_t>(adjusted.size()));
      }
    }
    const auto text = icuWritten<char16_t>([&](char16_t* buffer, std::int32_t capacity, UErrorCode* error) {
      return icu_.udat_format(format.get(), at.unixSeconds() * 1000.0, buffer, capacity, nullptr, error);
    });
    return text ? utf8Text(icu_, *text) : std::string();
  }

  std::string decimal(const Decimal& number) override {
    const std::string& locale = region_.numberLocale.empty() ? region_.locale : region_.numberLocale;
    const std::u16string_view skeleton = kSkeletons[static_cast<std::size_t>(std::clamp(number.fractionDigits, 0, 2))];
    const auto text = formattedNumber(skeleton, localeId(icu_, locale), decimalText(number));
    return text ? utf8Text(icu_, *text) : std::string();
  }

 private:
  // `digits` (a decimal number as text) as ICU's number formatter for
  // `skeleton` writes it in `locale`.
  std::optional<std::u16string> formattedNumber(std::u16string_view skeleton, const char* locale,
                                                const std::string& digits) const {
    UErrorCode status = U_ZERO_ERROR;
    const IcuOwner<UNumberFormatter> formatter(
        icu_.unumf_openForSkeletonAndLocale(skeleton.data(), static_cast<std::int32_t>(skeleton.size()), locale,
                                            &status),
        icu_.unumf_close);
    const IcuOwner<UFormattedNumber> result(icu_.unumf_openResult(&status), icu_.unumf_closeResult);
    if (U_FAILURE(status) || !formatter || !result) return std::nullopt;
    icu_.unumf_formatDecimal(formatter.get(), digits.c_str(), static_cast<std::int32_t>(digits.size()), result.get(),
                             &status);
    if (U_FAILURE(status)) return std::nullopt;
    return icuWritten<char16_t>([&](char16_t* buffer, std::int32_t capacity, UErrorCode* error) {
      return icu_.unumf_resultToString(result.get(), buffer, capacity, error);
    });
  }

  // The locale's own 12-hour time of day, as ICU's pattern generator has
  // it; asked once.
  const std::string& twelveHourTime(const char* locale) {
    if (!twelveHourTime_) twelveHourTime_ = askTwelveHourTime(locale);
    return *twelveHourTime_;
  }

  std::string askTwelveHourTime(const char* locale) const {
    const auto pattern = bestPattern(locale, "hmm");
    return pattern ? utf8Text(icu_, *pattern) : "h:mm a";
  }

  // The locale's best pattern for the fields of `skeleton` ("EEEdMMMjmm").
  std::optional<std::u16string> bestPattern(const char* locale, const std::string& skeleton) const {
    UErrorCode status = U_ZERO_ERROR;
    const IcuOwner<UDateTimePatternGenerator> generator(icu_.udatpg_open(locale, &status), icu_.udatpg_close);
    if (U_FAILURE(status) || !generator) return std::nullopt;
    const std::u16string wanted = icuText(icu_, skeleton);
    return icuWritten<char16_t>([&](char16_t* buffer, std::int32_t capacity, UErrorCode* error) {
      return icu_.udatpg_getBestPattern(generator.get(), wanted.data(), static_cast<std::int32_t>(wanted.size()),
                                        buffer, capacity, error);
    });
  }

  const IcuFunctions& icu_;
  Region region_;
  std::optional<std::string> twelveHourTime_;
};

}  // namespace

// Off the Mac the user's region is their locales and clock alone.
std::unique_ptr<PlatformFormats> platformFormats(const Region& region, RegionSource) {
  const IcuFunctions* icu = loadedIcu();
  if (icu == nullptr) return nullptr;
  return std::make_unique<IcuFormats>(*icu, region);
}

std::optional<std::string> platformFormatsVersion(RegionSource) {
  return std::string("ICU " U_ICU_VERSION " ") + icuLibraryName();
}

}  // namespace quillon
