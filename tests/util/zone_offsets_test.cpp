// Named zones through the seam alone (util/zone_offsets.h), so that the same
// tables hold the Linux half (the tz database's files) and the Mac half
// (Core Foundation) to the same answers. No ICU here, nor anything else of
// one platform: these tests also run against Apple's open-source Core
// Foundation.

#include "util/zone_offsets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "support/platform_halves.h"
#include "support/scoped_environment.h"
#include "util/iso8601.h"

namespace quillon {
namespace {

std::int64_t at(const char* text) { return static_cast<std::int64_t>(parseIso8601(text).value().unixSeconds()); }

std::optional<std::int64_t> offsetOf(const std::string& zone, const char* instant) {
  const auto named = namedZoneOffsets(zone);
  if (!named) {
    ADD_FAILURE() << named.error().description;
    return std::nullopt;
  }
  return (*named)->offset(at(instant));
}

// Each name with what either half makes of it: an offset at an instant, or
// a refusal whose reason starts "Unknown time zone " and the name.
TEST(NamedZones, AcceptAndRefuseTheSameNamesOnEitherPlatform) {
  const struct {
    const char* name;
    std::optional<std::int64_t> offset;  // at 2026-07-01T12:00Z; absent: refused
    const char* reason = nullptr;        // where the reason is the same on both
  } cases[] = {
      // Fixed offsets, east of UTC; Core Foundation alone takes only the
      // forms with two digits for the hour.
      {"GMT+5", 5 * 3600},
      {"GMT-5", -5 * 3600},
      {"GMT+05", 5 * 3600},
      {"GMT+0530", 19800},
      {"GMT+05:30", 19800},
      {"GMT+5:30", 19800},
      {"GMT-03:30", -12600},
      {"GMT+14", 14 * 3600},
      {"GMT+18", 18 * 3600},
      {"GMT+0", 0},
      {"GMT-0", 0},
      {"GMT+19", std::nullopt, "Unknown time zone GMT+19: a fixed offset is at most 18 hours"},
      {"GMT-18:01", std::nullopt, "Unknown time zone GMT-18:01: a fixed offset is at most 18 hours"},
      {"GMT+05:60", std::nullopt, "Unknown time zone GMT+05:60: an hour has 60 minutes"},
      {"GMT+530", std::nullopt, "Unknown time zone GMT+530: a fixed offset is written GMT+5, GMT+0530 or GMT+05:30"},
      {"GMT+5:3", std::nullopt, "Unknown time zone GMT+5:3: a fixed offset is written GMT+5, GMT+0530 or GMT+05:30"},
      {"GMT+", std::nullopt, "Unknown time zone GMT+: a fixed offset is written GMT+5, GMT+0530 or GMT+05:30"},
      {"GMT+05:30:00", std::nullopt,
       "Unknown time zone GMT+05:30:00: a fixed offset is written GMT+5, GMT+0530 or GMT+05:30"},
      {"GMT+5 ", std::nullopt, "Unknown time zone GMT+5 : a fixed offset is written GMT+5, GMT+0530 or GMT+05:30"},
      // The tz database's names, the POSIX sign of "Etc/GMT+5" included.
      {"Etc/GMT+5", -5 * 3600},
      {"Etc/GMT-14", 14 * 3600},
      {"GMT", 0},
      {"UTC", 0},
      {"Asia/Kolkata", 19800},
      {"America/St_Johns", -9000},
      {"Europe/Berlin", 7200},
      {"Mars/Olympus_Mons", std::nullopt},
      {"UTC+5", std::nullopt},
      {"Europe", std::nullopt},
      // Names that could leave the zone folder, or that no zone has.
      {"", std::nullopt, "Unknown time zone : the name is empty"},
      {"/etc/localtime", std::nullopt,
       "Unknown time zone /etc/localtime: a zone's name is a path inside the zone folder, not from the root"},
      {"../../../../../../etc/passwd", std::nullopt,
       "Unknown time zone ../../../../../../etc/passwd: a part of the name names a folder by dots"},
      {"Europe/../Europe/Berlin", std::nullopt,
       "Unknown time zone Europe/../Europe/Berlin: a part of the name names a folder by dots"},
      {"./UTC", std::nullopt, "Unknown time zone ./UTC: a part of the name names a folder by dots"},
      {"Europe//Berlin", std::nullopt, "Unknown time zone Europe//Berlin: a part of the name between slashes is empty"},
      {"Europe/Berlin/", std::nullopt, "Unknown time zone Europe/Berlin/: a part of the name between slashes is empty"},
      {"Europe/Berlin\n", std::nullopt,
       "Unknown time zone Europe/Berlin\n: zone names hold only letters, digits and \"/_+-\""},
      {"right/Europe/Berlin", std::nullopt,
       "Unknown time zone right/Europe/Berlin: the right/ zones count leap seconds, which POSIX time does not"},
      {"Europe/Z\u00FCrich", std::nullopt,
       "Unknown time zone Europe/Z\u00FCrich: zone names hold only letters, digits and \"/_+-\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto zone = namedZoneOffsets(c.name);
    if (!c.offset) {
      ASSERT_FALSE(zone) << "offset " << (*zone)->offset(at("2026-07-01T12:00:00Z")).value_or(-1);
      EXPECT_TRUE(zone.error().description.starts_with("Unknown time zone " + std::string(c.name)))
          << zone.error().description;
      if (c.reason != nullptr) {
        EXPECT_EQ(zone.error().description, c.reason);
      }
      continue;
    }
    ASSERT_TRUE(zone) << zone.error().description;
    EXPECT_EQ((*zone)->offset(at("2026-07-01T12:00:00Z")), c.offset);
    EXPECT_EQ((*zone)->id(), c.name);
  }
  // A NUL inside a name ends it for the file system, not for us.
  EXPECT_FALSE(namedZoneOffsets(std::string("UTC\0/../x", 9)));
}

// Facts of zones whose rules changed after 2022, the year of the zone data
// that Debian 12's ICU carries, and a few older ones; all within 1901-2037,
// where every zone file keeps its history in 32-bit data as well.
TEST(NamedZones, KnowTheRulesOfRecentYears) {
  const struct {
    const char* zone;
    const char* at;
    std::int64_t offset;
  } cases[] = {
      {"America/Mexico_City", "2022-07-01T12:00:00Z", -5 * 3600},  // summer time, for the last time
      {"America/Mexico_City", "2023-07-01T12:00:00Z", -6 * 3600},  // none since
      {"America/Mexico_City", "2026-07-01T12:00:00Z", -6 * 3600},
      {"Africa/Cairo", "2022-07-01T12:00:00Z", 2 * 3600},  // no summer time from 2015
      {"Africa/Cairo", "2023-07-01T12:00:00Z", 3 * 3600},  // again from 2023
      {"Africa/Cairo", "2026-07-01T12:00:00Z", 3 * 3600},
      {"Africa/Cairo", "2026-12-01T12:00:00Z", 2 * 3600},
      {"America/Nuuk", "2023-01-15T12:00:00Z", -3 * 3600},
      {"America/Nuuk", "2024-01-15T12:00:00Z", -2 * 3600},  // standard time an hour on
      {"America/Nuuk", "2026-07-01T12:00:00Z", -1 * 3600},
      {"Asia/Almaty", "2024-01-15T12:00:00Z", 6 * 3600},
      {"Asia/Almaty", "2024-07-01T12:00:00Z", 5 * 3600},  // since March 2024
      {"America/New_York", "1970-07-01T12:00:00Z", -4 * 3600},
      {"Europe/London", "1970-01-15T12:00:00Z", 3600},  // British Standard Time, 1968-1971
      {"Pacific/Apia", "2011-12-29T12:00:00Z", -10 * 3600},
      {"Pacific/Apia", "2011-12-31T12:00:00Z", 14 * 3600},  // after the lost day
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.at);
    EXPECT_EQ(offsetOf(c.zone, c.at), c.offset);
  }
}

// The same as the C library reads from the system's zone data for TZ set to
// the zone: every hour through the years of the recent changes, so these
// hold on whatever zone data the machine has.
TEST(NamedZones, AgreeWithTheCLibraryOnTheSameZone) {
  for (const char* zone : {"America/Mexico_City", "Africa/Cairo", "America/Nuuk", "America/Scoresbysund", "Asia/Almaty",
                           "Antarctica/Vostok", "America/Ciudad_Juarez", "Europe/Berlin", "Australia/Lord_Howe",
                           "Pacific/Chatham", "America/Sao_Paulo"}) {
    SCOPED_TRACE(zone);
    const auto named = namedZoneOffsets(zone);
    ASSERT_TRUE(named) << named.error().description;
    const testing_support::ScopedEnvironment system("TZ", zone);
    const auto cLibrary = systemZoneOffsets();
    int differences = 0;
    for (std::int64_t second = at("2021-12-31T00:30:00Z"); second < at("2028-01-01T00:00:00Z") && differences < 3;
         second += 3600) {
      if ((*named)->offset(second) != cLibrary->offset(second)) {
        ++differences;
        ADD_FAILURE() << "at " << second << ": " << (*named)->offset(second).value_or(-1) << " against "
                      << cLibrary->offset(second).value_or(-1);
      }
    }
  }
}

// Beyond 2037 a zone file's 32-bit data ends, and its footer's rule goes on;
// before 1901 the 64-bit data alone holds local mean time. Apple's
// open-source Core Foundation reads the 32-bit data only.
TEST(NamedZones, KnowOffsetsBeyondTheRangeOf32BitData) {
  if (testing_support::kOpenSourceCoreFoundation) {
    GTEST_SKIP() << "the open-source Core Foundation reads only the 32-bit part of zone files: after 2037 it keeps "
                    "the last transition's offset, and before 1901 it has no local mean time";
  }
  const struct {
    const char* zone;
    const char* at;
    std::int64_t offset;
  } cases[] = {
      {"Europe/Berlin", "2040-07-01T12:00:00Z", 2 * 3600},     {"Europe/Berlin", "2040-12-01T12:00:00Z", 3600},
      {"America/New_York", "2100-07-01T12:00:00Z", -4 * 3600}, {"Africa/Cairo", "2050-07-01T12:00:00Z", 3 * 3600},
      {"Europe/Berlin", "1850-01-01T12:00:00Z", 3208},  // local mean time, 0:53:28
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.at);
    EXPECT_EQ(offsetOf(c.zone, c.at), c.offset);
    const testing_support::ScopedEnvironment system("TZ", c.zone);
    EXPECT_EQ(systemZoneOffsets()->offset(at(c.at)), c.offset);
  }
}

}  // namespace
}  // namespace quillon
