/*
 * Checks how a property list of backup destinations becomes a list of id, name, kind and mount
 * point, and when such a destination counts as ready. Parsing is lenient inside the top-level
 * dictionary, where missing or mistyped entries give defaults or an empty list, and strict about
 * the top level itself, which must be a dictionary. Readiness is tested on destinations built by
 * hand, without the parser.
 */
#include "timemachine/destination.h"

#include <gtest/gtest.h>

#include "support/plist_samples.h"

namespace quillon {
namespace {

using testing::plistDictionary;

TEST(ParseDestinations, ReadsRecordedOutputInXmlAndBinaryForm) {
  // The first two share a name and differ in ID and kind. A destination without a mount point has
  // nullopt there, not an empty text.
  const std::vector<Destination> expected = {
      {"6A1F3C52-8E0B-4B9D-9C41-2D7E5F0A9B13", "Backup", "Local", "/Volumes/Backup"},
      {"0D2B7E44-19C3-4F6A-A8E2-71B90C5D3E28", "Backup", "Network", std::nullopt},
      {"F3C8A1D0-5B27-4E91-8D6C-0A4E2B7F9C65", "Travel Disk", "Local", std::nullopt},
  };
  for (const char* name : {"destinations.xml", "destinations.bplist"}) {
    SCOPED_TRACE(name);
    const auto destinations = parseDestinations(testing::recordedSample(name));
    ASSERT_TRUE(destinations.has_value()) << destinations.error().description;
    EXPECT_EQ(*destinations, expected);
  }
}

TEST(ParseDestinations, FollowsTheRulesForTheListAndItsEntries) {
  const Destination blank{"", "Backup Disk", "", std::nullopt};
  // One element that isn't a dictionary discards the whole list, including the valid "A" before
  // it. A dictionary with mistyped entries is kept, each such entry taking its default. Equal IDs
  // aren't merged, so callers can't rely on an ID being unique.
  const struct {
    const char* name;
    const char* entries;
    std::vector<Destination> destinations;
  } cases[] = {
      {"no destinations entry", "", {}},
      {"destinations of another type", "<key>Destinations</key><dict/>", {}},
      {"an element that is not a dictionary empties the list",
       "<key>Destinations</key><array><dict><key>ID</key><string>A</string></dict><string>B</string></array>", {}},
      {"an element with no entries", "<key>Destinations</key><array><dict/></array>", {blank}},
      {"mistyped entries take their defaults",
       "<key>Destinations</key><array><dict><key>ID</key><integer>1</integer><key>Name</key><true/>"
       "<key>Kind</key><array/><key>MountPoint</key><integer>0</integer></dict></array>",
       {blank}},
      {"two elements sharing an ID stay two, in order",
       "<key>Destinations</key><array>"
       "<dict><key>ID</key><string>A</string><key>Name</key><string>One</string></dict>"
       "<dict><key>ID</key><string>A</string><key>Name</key><string>Two</string></dict></array>",
       {{"A", "One", "", std::nullopt}, {"A", "Two", "", std::nullopt}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto destinations = parseDestinations(plistDictionary(c.entries));
    ASSERT_TRUE(destinations.has_value()) << destinations.error().description;
    EXPECT_EQ(*destinations, c.destinations);
  }
}

// A missing mount point matters for the kind "Local" alone, spelled exactly so: "local" and an
// empty kind are ready without one, as a network destination is.
TEST(Destination, IsReadyUnlessALocalDiskIsNotMounted) {
  const struct {
    const char* kind;
    std::optional<std::string> mountPoint;
    bool ready;
  } cases[] = {
      {"Local", "/Volumes/Backup", true},
      {"Local", std::nullopt, false},
      {"local", std::nullopt, true},
      {"Network", std::nullopt, true},
      {"", std::nullopt, true},
  };
  for (const auto& c : cases) {
    // The kind alone wouldn't tell the two "Local" cases apart in a failure message, so the mount
    // state is added.
    SCOPED_TRACE(std::string(c.kind) + (c.mountPoint ? " mounted" : " unmounted"));
    EXPECT_EQ((Destination{"id", "name", c.kind, c.mountPoint}.isReady()), c.ready);
  }
}

// The dictionary inside the array doesn't help: the top level decides, and the result is an error,
// not the empty list that a dictionary without destinations gives.
TEST(ParseDestinations, FailsOnATopLevelThatIsNotADictionary) {
  const auto destinations = parseDestinations(testing::plistDocument("<array><dict/></array>"));
  ASSERT_FALSE(destinations.has_value());
  EXPECT_EQ(destinations.error().description, "Unexpected output from tmutil");
}

}  // namespace
}  // namespace quillon
