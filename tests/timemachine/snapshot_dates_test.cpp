/*
 * Checks how a text listing of snapshot dates becomes a list of snapshots, newest first. The
 * listing is cut into lines, each line is trimmed, and a line that isn't exactly one valid stamp
 * is passed over without an error. Most tests turn the result back into stamps, so a failure shows
 * readable dates in their order.
 */
#include "timemachine/snapshot_dates.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

std::vector<std::string> stamps(const std::vector<LocalSnapshot>& snapshots) {
  std::vector<std::string> result;
  for (const auto& snapshot : snapshots) result.push_back(snapshot.stamp());
  return result;
}

// The listings below are read in the process's own zone, as the tick reads them.
std::vector<LocalSnapshot> parseSnapshotDates(std::string_view text) {
  // The qualified name selects the two-argument function under test; this wrapper shares its name
  // and adds the calendar.
  return quillon::parseSnapshotDates(text, Calendar::current());
}

TEST(ParseSnapshotDates, GivesNothingForAnEmptyListingOrAHeadingAlone) {
  EXPECT_TRUE(parseSnapshotDates("").empty());
  EXPECT_TRUE(parseSnapshotDates("Snapshot dates for all disks:\n").empty());
  EXPECT_TRUE(parseSnapshotDates("\n\r\n  \t\n").empty());
}

TEST(ParseSnapshotDates, ListsNewestFirst) {
  const auto snapshots = parseSnapshotDates(
      "Snapshot dates for all disks:\n"
      "2023-05-29-081502\n"
      "2023-05-29-091502\n"
      "2023-05-29-101502\n");
  EXPECT_EQ(stamps(snapshots),
            (std::vector<std::string>{"2023-05-29-101502", "2023-05-29-091502", "2023-05-29-081502"}));
}

TEST(ParseSnapshotDates, SplitsAtEveryLineBreakAndTrimsHorizontalSpace) {
  // Every listing must give the same two stamps. Some literals are split after a hex escape
  // because such an escape takes in all hex digits that follow: unsplit, \x85 would swallow the
  // year's "2023".
  const struct {
    const char* name;
    std::string listing;
  } cases[] = {
      {"line feed", "2023-05-29-101502\n2023-05-28-101502"},
      {"carriage return and line feed", "2023-05-29-101502\r\n2023-05-28-101502\r\n"},
      {"carriage return alone", "2023-05-29-101502\r2023-05-28-101502"},
      {"vertical tab and form feed", "\v2023-05-29-101502\f2023-05-28-101502\v"},
      {"next line", "2023-05-29-101502\xC2\x85" "2023-05-28-101502"},
      {"line and paragraph separators", "2023-05-29-101502\xE2\x80\xA8" "2023-05-28-101502\xE2\x80\xA9"},
      {"spaces and tabs", "  2023-05-29-101502\t\n\t2023-05-28-101502   "},
      {"no-break and ideographic spaces", "\xC2\xA0" "2023-05-29-101502\xE3\x80\x80\n\xE2\x80\xAF" "2023-05-28-101502"},
      {"invalid bytes on other lines", "\xFF\xFE\n2023-05-29-101502\n\xC3\n2023-05-28-101502"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stamps(parseSnapshotDates(c.listing)),
              (std::vector<std::string>{"2023-05-29-101502", "2023-05-28-101502"}));
  }
}

TEST(ParseSnapshotDates, SkipsMalformedLinesAndFullNames) {
  // Only the last line counts. The others have a prefix, a digit too few, wrong separators, a
  // month 13 and trailing text.
  const auto snapshots = parseSnapshotDates(
      "com.apple.TimeMachine.2023-05-29-101502.local\n"
      "2023-05-29-10150\n"
      "2023_05_29_101502\n"
      "2023-13-29-101502\n"
      "2023-05-29-101502 (dataless)\n"
      "2023-05-27-101502\n");
  EXPECT_EQ(stamps(snapshots), (std::vector<std::string>{"2023-05-27-101502"}));
}

TEST(ParseSnapshotDates, KeepsDuplicatesSideBySide) {
  const auto snapshots = parseSnapshotDates("2023-05-29-101502\n2023-05-30-101502\n2023-05-29-101502\n");
  ASSERT_EQ(snapshots.size(), 3u);
  EXPECT_EQ(snapshots[0].stamp(), "2023-05-30-101502");
  // The sort puts the 30th first, which leaves the two equal entries next to each other.
  EXPECT_EQ(snapshots[1], snapshots[2]);
}

}  // namespace
}  // namespace quillon
