/*
 * Checks how the bytes of a preferences property list become the auto-backup flag, the last
 * backup's date and the list of backup dates. The dates are gathered from every destination's
 * SnapshotDates, sorted with duplicates dropped, and the newest one is the last backup. Odd values
 * inside the dictionary lead to defaults, while a wrong root or unreadable bytes make the whole
 * parse fail.
 */
#include "timemachine/time_machine_preferences.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/plist_samples.h"
#include "util/iso8601.h"

namespace quillon {
namespace {

using testing::plistDictionary;

// The result is dereferenced unchecked, so pass only well-formed timestamps.
Instant at(const char* text) { return *parseIso8601(text); }

TEST(ParsePreferences, ReadsTheRecordedFileInBinaryAndXmlForm) {
  // Only the first two fields are filled in, so the loop compares field by field; comparing whole
  // structs would also compare the empty date list.
  const TimeMachinePreferences expected{true, at("2026-12-16T08:30:05Z")};
  for (const char* name : {"preferences.bplist", "preferences.xml"}) {
    SCOPED_TRACE(name);
    const auto preferences = parsePreferences(testing::recordedSample(name));
    ASSERT_TRUE(preferences.has_value()) << preferences.error().description;
    EXPECT_EQ(preferences->autoBackup, expected.autoBackup);
    EXPECT_EQ(preferences->lastBackup, expected.lastBackup);
    // Every completed backup's date, oldest first, ending with the last.
    ASSERT_FALSE(preferences->backupDates.empty());
    EXPECT_TRUE(std::ranges::is_sorted(preferences->backupDates));
    EXPECT_EQ(preferences->backupDates.back(), expected.lastBackup);
  }
}

TEST(ParsePreferences, FollowsTheRulesForAutoBackupAndSnapshotDates) {
  const auto destinations = [](const std::string& elements) {
    return "<key>Destinations</key><array>" + elements + "</array>";
  };
  const auto dates = [](const std::string& elements) {
    return "<dict><key>SnapshotDates</key><array>" + elements + "</array></dict>";
  };
  // An expected {} means no auto backup, no last date and an empty list. Bad input costs more the
  // higher up it sits: a text among the dates drops that destination's whole array, so 9 December
  // is lost and 1 December is the last backup, while a destination that isn't a dictionary drops
  // the dates of all destinations.
  const struct {
    const char* name;
    std::string entries;
    TimeMachinePreferences preferences;
  } cases[] = {
      {"empty file", "", {}},
      {"auto backup as boolean", "<key>AutoBackup</key><true/>", {true, std::nullopt}},
      {"auto backup as integer", "<key>AutoBackup</key><integer>1</integer>", {true, std::nullopt}},
      {"auto backup as text", "<key>AutoBackup</key><string>1</string>", {}},
      {"the later date is in the second destination",
       destinations(dates("<date>2026-12-01T00:00:00Z</date>") + dates("<date>2026-12-02T00:00:00Z</date>")),
       {false, at("2026-12-02T00:00:00Z"), {at("2026-12-01T00:00:00Z"), at("2026-12-02T00:00:00Z")}}},
      {"a date in two destinations counts once",
       destinations(dates("<date>2026-12-02T00:00:00Z</date><date>2026-12-01T00:00:00Z</date>") +
                    dates("<date>2026-12-02T00:00:00Z</date>")),
       {false, at("2026-12-02T00:00:00Z"), {at("2026-12-01T00:00:00Z"), at("2026-12-02T00:00:00Z")}}},
      {"destinations without snapshot dates", destinations("<dict/><dict/>"), {}},
      {"an array with a non-date contributes nothing",
       destinations(dates("<date>2026-12-01T00:00:00Z</date>") +
                    dates("<date>2026-12-09T00:00:00Z</date><string>2026-12-10</string>")),
       {false, at("2026-12-01T00:00:00Z"), {at("2026-12-01T00:00:00Z")}}},
      {"snapshot dates of another type",
       destinations("<dict><key>SnapshotDates</key><date>2026-12-01T00:00:00Z</date></dict>"), {}},
      {"a non-dictionary destination empties the list",
       destinations(dates("<date>2026-12-01T00:00:00Z</date>") + "<string>x</string>"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto preferences = parsePreferences(plistDictionary(c.entries));
    ASSERT_TRUE(preferences.has_value()) << preferences.error().description;
    // Compares the date list too, so rows that leave it out also expect it to be empty.
    EXPECT_EQ(*preferences, c.preferences);
  }
}

TEST(ParsePreferences, FailsOnTheWrongShapeAndOnBytesThatAreNoPropertyList) {
  const auto array = parsePreferences(testing::plistDocument("<array/>"));
  ASSERT_FALSE(array.has_value());
  EXPECT_EQ(array.error().description, "Unexpected output from tmutil");

  // Bytes that can't be decoded give a different message from a well-formed document of the wrong
  // shape.
  const auto truncated = parsePreferences(testing::recordedSample("truncated.bplist"));
  ASSERT_FALSE(truncated.has_value());
  EXPECT_EQ(truncated.error().description,
            "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
}

}  // namespace
}  // namespace quillon
