// The Linux half of named zones: the system's tz database read as the C
// library reads it (TZDIR, else /usr/share/zoneinfo), every file of it, and
// files that are not what a zone folder should hold.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/scoped_environment.h"
#include "support/temporary_folder.h"
#include "util/iso8601.h"
#include "util/zone_offsets.h"

namespace quillon {
namespace {

const std::filesystem::path kSystemZones = "/usr/share/zoneinfo";

std::int64_t at(const char* text) { return static_cast<std::int64_t>(parseIso8601(text).value().unixSeconds()); }

std::string bytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every zone of the system's tz database reads, and gives the C library's offsets, today's
// footer-ruled years and the far past included.
TEST(NamedZonesOnLinux, ReadEveryZoneOfTheSystemAsTheCLibraryDoes) {
  int zones = 0;
  std::error_code error;
  for (auto entry = std::filesystem::recursive_directory_iterator(kSystemZones, error);
       entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
    const std::string name = std::filesystem::relative(entry->path(), kSystemZones).string();
    // right/ counts leap seconds; posix/ repeats the rest.
    if (entry->is_directory() && (name == "right" || name == "posix")) entry.disable_recursion_pending();
    if (!entry->is_regular_file() || !bytesOf(entry->path()).starts_with("TZif") || name == "localtime") continue;
    SCOPED_TRACE(name);
    ++zones;
    const auto named = namedZoneOffsets(name);
    ASSERT_TRUE(named) << named.error().description;
    const testing_support::ScopedEnvironment system("TZ", name.c_str());
    const auto cLibrary = systemZoneOffsets();
    for (const char* instant : {"1800-01-01T00:00:00Z", "1950-06-01T00:00:00Z", "2026-01-15T12:00:00Z",
                                "2026-07-15T12:00:00Z", "2045-01-15T12:00:00Z", "2045-07-15T12:00:00Z"}) {
      EXPECT_EQ((*named)->offset(at(instant)), cLibrary->offset(at(instant))) << instant;
    }
  }
  if (zones == 0) GTEST_SKIP() << "no tz database in " << kSystemZones;
  EXPECT_GT(zones, 300);
}

TEST(NamedZonesOnLinux, ReadZonesFromTzdirAndRefuseWhatIsNoZoneFile) {
  const std::string berlin = bytesOf(kSystemZones / "Europe/Berlin");
  if (berlin.empty()) GTEST_SKIP() << "no tz database in " << kSystemZones;
  const testing::TemporaryFolder folder;
  const testing_support::ScopedEnvironment tzdir("TZDIR", folder.path().c_str());
  folder.write("Our/Berlin", berlin);
  folder.write("Our/Cut", berlin.substr(0, berlin.size() / 2));
  folder.write("Our/Text", "Europe/Berlin\n");
  folder.write("Our/Empty", "");
  ASSERT_EQ(::mkfifo((folder.path() / "Our/Pipe").c_str(), 0600), 0);

  const auto ours = namedZoneOffsets("Our/Berlin");
  ASSERT_TRUE(ours) << ours.error().description;
  EXPECT_EQ((*ours)->offset(at("2026-07-01T12:00:00Z")), 7200);
  EXPECT_EQ((*ours)->id(), "Our/Berlin");
  EXPECT_FALSE(namedZoneOffsets("Europe/Berlin")) << "read outside TZDIR";

  const std::string where = folder.path().string() + "/";
  const struct {
    const char* name;
    std::string reason;
  } cases[] = {
      {"Our/Cut", "Couldn't read the time zone Our/Cut from " + where + "Our/Cut: cut short: its header announces"},
      {"Our/Text", "Couldn't read the time zone Our/Text from " + where +
                       "Our/Text: no TZif magic at the start of its first header"},
      {"Our/Empty",
       "Couldn't read the time zone Our/Empty from " + where + "Our/Empty: cut short in its first header (0 bytes)"},
      {"Our/Pipe", "Unknown time zone Our/Pipe: no zone file " + where + "Our/Pipe"},
      {"Our", "Unknown time zone Our: no zone file " + where + "Our"},
      {"Our/Missing", "Unknown time zone Our/Missing: no zone file " + where + "Our/Missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto zone = namedZoneOffsets(c.name);
    ASSERT_FALSE(zone);
    EXPECT_TRUE(zone.error().description.starts_with(c.reason)) << zone.error().description;
  }
}

// A file that counts leap seconds is refused by its content, whatever its
// name (right/ names are refused before any file is read).
TEST(NamedZonesOnLinux, RefuseZonesThatCountLeapSeconds) {
  const std::string leaping = bytesOf(kSystemZones / "right/Europe/Berlin");
  if (leaping.empty()) GTEST_SKIP() << "no right/ zones here";
  const testing::TemporaryFolder folder;
  const testing_support::ScopedEnvironment tzdir("TZDIR", folder.path().c_str());
  folder.write("Leaping/Berlin", leaping);
  const auto zone = namedZoneOffsets("Leaping/Berlin");
  ASSERT_FALSE(zone);
  EXPECT_EQ(zone.error().description, "Couldn't read the time zone Leaping/Berlin from " + folder.path().string() +
                                          "/Leaping/Berlin: it counts leap seconds, which POSIX time does not");
}

}  // namespace
}  // namespace quillon
