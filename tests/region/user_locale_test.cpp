/*
 * Checks how the names of locales, from POSIX variables or from a platform's own settings, become
 * the ICU identifiers that dates and sizes are rendered with. The first tests are tables over
 * conversions that take all their input as arguments. The later ones go through the process
 * environment: ScopedEnvironment guards set the variables, localeFromEnvironment or userRegion
 * reads them, and Renderings turns the region into text. That environment is shared by the whole
 * process, so the guards are named locals that live until the last expectation of their block has
 * run.
 */
#include "region/user_locale.h"

#include <gtest/gtest.h>

#include "region/renderings.h"
#include "support/platform_halves.h"
#include "support/scoped_environment.h"

namespace quillon {
namespace {

using testing_support::ScopedEnvironment;

// The codeset after the dot is dropped, and the modifier after the @ becomes a script, a variant
// or nothing. "sr_RS.UTF-8@latin" first loses ".UTF-8", then "latin" turns into the script Latn
// between language and region: "sr_Latn_RS". A variant stands after the region, so "ca@valencia",
// which has none, keeps an empty place for it: "ca__VALENCIA".
TEST(IcuLocaleFromPosix, DropsTheCodesetAndMapsTheCLocaleAndModifiers) {
  const struct {
    const char* name;
    // Plain text rather than an optional: a name that is refused still yields a locale,
    // en_US_POSIX.
    const char* icu;
  } cases[] = {
      {"de_DE.UTF-8", "de_DE"},
      {"de_DE", "de_DE"},
      {"de", "de"},
      {"en_GB.ISO-8859-1", "en_GB"},
      {"de_DE.UTF-8@euro", "de_DE"},
      {"de_DE@euro", "de_DE"},
      {"sr_RS@latin", "sr_Latn_RS"},
      {"sr_RS.UTF-8@latin", "sr_Latn_RS"},
      {"uz_UZ@cyrillic", "uz_Cyrl_UZ"},
      {"ca_ES.UTF-8@valencia", "ca_ES_VALENCIA"},
      {"ca@valencia", "ca__VALENCIA"},
      {"tt_RU@iqtelif", "tt_RU"},
      {"es_419", "es_419"},
      {"C", "en_US_POSIX"},
      {"POSIX", "en_US_POSIX"},
      {"C.UTF-8", "en_US_POSIX"},
      {"C.utf8", "en_US_POSIX"},
      // Not locale names: the C locale, as when setlocale refuses them.
      {"/usr/share/locale/de", "en_US_POSIX"},
      {"de_DE;rm", "en_US_POSIX"},
      {"d", "en_US_POSIX"},
      {"de__DE", "en_US_POSIX"},
      {".UTF-8", "en_US_POSIX"},
      {"@euro", "en_US_POSIX"},
  };
  for (const auto& c : cases) {
    // All rows share one expectation line, so the trace is what tells which row failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(icuLocaleFromPosix(c.name), c.icu);
  }
}

// Stricter and more faithful than the POSIX conversion: keywords after the @ are kept whole, and
// only the hyphen in "zh-Hans_CN" is changed to ICU's underscore. Text that is empty, has no
// language before the @, or holds a space or a line feed gives no locale at all, which leaves the
// choice of a fallback to the caller.
TEST(IcuLocaleFromPlatform, KeepsTheIdentifierWithIcusSeparators) {
  const struct {
    const char* identifier;
    std::optional<std::string> icu;
  } cases[] = {
      {"en_GB", "en_GB"},
      {"de_DE", "de_DE"},
      {"de", "de"},
      {"zh-Hans_CN", "zh_Hans_CN"},
      {"en_US@rg=dezzzz", "en_US@rg=dezzzz"},
      {"de_DE@calendar=gregorian;numbers=latn", "de_DE@calendar=gregorian;numbers=latn"},
      {"", std::nullopt},
      {"@rg=dezzzz", std::nullopt},
      {"en_US\n", std::nullopt},
      {"en_US@rg=de zz", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identifier);
    EXPECT_EQ(icuLocaleFromPlatform(c.identifier), c.icu);
  }
}

// A switch that is off counts the same as one that is unset, so {false, true} gives the
// twelve-hour clock just as {nullopt, true} does. The locale decides only when neither switch is
// on.
TEST(HourClockFrom, TwentyFourHoursWinWhenBothSwitchesAreOn) {
  const struct {
    std::optional<bool> force24;
    std::optional<bool> force12;
    HourClock clock;
  } cases[] = {
      {std::nullopt, std::nullopt, HourClock::locale},
      {false, false, HourClock::locale},
      {true, std::nullopt, HourClock::twentyFourHour},
      {std::nullopt, true, HourClock::twelveHour},
      {false, true, HourClock::twelveHour},
      {true, true, HourClock::twentyFourHour},
      {true, false, HourClock::twentyFourHour},
  };
  for (const auto& c : cases) {
    // has_value is printed beside the value because value_or(false) alone would show an unset
    // switch and one set to false alike.
    SCOPED_TRACE(testing::Message() << c.force24.has_value() << c.force24.value_or(false) << c.force12.has_value()
                                    << c.force12.value_or(false));
    EXPECT_EQ(hourClockFrom(c.force24, c.force12), c.clock);
  }
}

// The environment of one case: nullptr unsets a variable.
struct Environment {
  // The rows below fill these five by position. They share one type, so swapping two fields would
  // still compile and would test the wrong variable.
  const char* all;
  const char* time;
  const char* numeric;
  const char* messages;
  const char* lang;
};

// For each category the first variable that is neither unset nor empty wins: LC_ALL, then the
// category's own, then LANG. With LC_ALL "", LC_TIME "en_GB", LC_NUMERIC "" and LANG "de_DE", time
// is en_GB and numeric falls through to de_DE. A "C" is a real value and ends the search, so
// LANG's German does not replace it.
TEST(LocaleFromEnvironment, FollowsThePosixPrecedenceOfEachCategory) {
  const struct {
    const char* name;
    Environment environment;
    const char* time;
    const char* numeric;
  } cases[] = {
      {"nothing set", {nullptr, nullptr, nullptr, nullptr, nullptr}, "en_US_POSIX", "en_US_POSIX"},
      {"LANG alone", {nullptr, nullptr, nullptr, nullptr, "de_DE.UTF-8"}, "de_DE", "de_DE"},
      {"LC_TIME apart from LANG", {nullptr, "en_GB.UTF-8", nullptr, nullptr, "de_DE.UTF-8"}, "en_GB", "de_DE"},
      {"LC_NUMERIC apart from LANG", {nullptr, nullptr, "de_DE.UTF-8", nullptr, "en_US.UTF-8"}, "en_US", "de_DE"},
      {"LC_ALL over everything", {"fr_FR.UTF-8", "en_GB", "de_DE", nullptr, "en_US"}, "fr_FR", "fr_FR"},
      {"LC_MESSAGES does not count", {nullptr, nullptr, nullptr, "de_DE.UTF-8", "en_GB.UTF-8"}, "en_GB", "en_GB"},
      {"empty LC_ALL counts as unset", {"", "en_GB", "", nullptr, "de_DE"}, "en_GB", "de_DE"},
      {"empty everything", {"", "", "", "", ""}, "en_US_POSIX", "en_US_POSIX"},
      {"C in LC_TIME", {nullptr, "C", nullptr, nullptr, "de_DE.UTF-8"}, "en_US_POSIX", "de_DE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row sets or unsets all five variables, so that nothing from the shell that started the
    // tests can leak into a result.
    const ScopedEnvironment all("LC_ALL", c.environment.all);
    const ScopedEnvironment time("LC_TIME", c.environment.time);
    const ScopedEnvironment numeric("LC_NUMERIC", c.environment.numeric);
    const ScopedEnvironment messages("LC_MESSAGES", c.environment.messages);
    const ScopedEnvironment lang("LANG", c.environment.lang);
    EXPECT_EQ(localeFromEnvironment(LocaleCategory::time), c.time);
    EXPECT_EQ(localeFromEnvironment(LocaleCategory::numeric), c.numeric);
  }
}

#if !QUILLON_MACOS_HALVES
// The Linux half, which reads the POSIX variables.
// ICU's own default follows LC_MESSAGES and is fixed once it has been
// asked for; the renderings of the user's region follow each category.
TEST(UserRegion, RendersDatesByLcTimeAndSizesByLcNumeric) {
  const Instant at = Instant::fromUnixSeconds(1797448440);  // 2026-12-16T19:14:00Z
  // Unset for the first two blocks, since LC_ALL would override the LC_TIME and LC_NUMERIC they
  // are about.
  const ScopedEnvironment all("LC_ALL", nullptr);
  const ScopedEnvironment messages("LC_MESSAGES", "en_US.UTF-8");
  const ScopedEnvironment lang("LANG", "en_US.UTF-8");
  {
    const ScopedEnvironment time("LC_TIME", "de_DE.UTF-8");
    const ScopedEnvironment numeric("LC_NUMERIC", nullptr);
    Region region = userRegion();
    // A fixed zone keeps the expected 19:14 independent of the machine's own.
    region.timeZone = "UTC";
    const Renderings renderings(region);
    EXPECT_EQ(renderings.shortDateTime(at), "16.12.2026, 19:14");
    // LC_NUMERIC is unset here, so the number follows LANG's en_US and has a point although the
    // date is German. The units are decimal: 1500000000 / 10^9 = 1.5.
    EXPECT_EQ(renderings.fileSize(1500000000), "1.5 GB");
  }
  {
    const ScopedEnvironment time("LC_TIME", nullptr);
    const ScopedEnvironment numeric("LC_NUMERIC", "de_DE.UTF-8");
    Region region = userRegion();
    region.timeZone = "UTC";
    const Renderings renderings(region);
    // The character before PM is U+202F, a narrow no-break space; an ordinary space would not
    // compare equal.
    EXPECT_EQ(renderings.shortDateTime(at), "12/16/2026, 7:14\u202FPM");
    EXPECT_EQ(renderings.fileSize(1500000000), "1,5 GB");
    EXPECT_EQ(Renderings::user().fileSize(1500000000), "1,5 GB");
    EXPECT_EQ(Renderings::user().region(), userRegion());
  }
  {
    const ScopedEnvironment time("LC_TIME", "en_GB.UTF-8");
    const ScopedEnvironment numeric("LC_NUMERIC", "de_DE.UTF-8");
    // Declared inside the block, this guard is destroyed before the outer one for the same
    // variable. The en_GB in LC_TIME would show up in the region if LC_ALL did not win.
    const ScopedEnvironment allOfThem("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(userRegion(), (Region{"de_DE", "", "de_DE", HourClock::locale}));
  }
}
#endif

}  // namespace
}  // namespace quillon
