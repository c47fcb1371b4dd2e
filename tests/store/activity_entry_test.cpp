/*
 * Checks the identity of an ActivityEntry and its trip through JSON. Each construction draws a new
 * id, which takes part in equality, so two entries with the same content differ while a copy stays
 * equal. toJson writes the date in whole seconds and the kind as its exact text. fromJson skips
 * members it doesn't know, but fails as a whole, with a message that names the trouble, when one
 * it needs is missing, null or malformed.
 */
#include "store/activity_entry.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

const Instant kNoon = Instant::fromUnixSeconds(1797422400);  // 2026-12-16T12:00:00Z

TEST(ActivityEntryKind, TextsAreExact) {
  for (const auto kind : ActivityEntry::allKinds) {
    EXPECT_EQ(ActivityEntry::kindFromRawValue(ActivityEntry::rawValue(kind)), kind);
    // A kind must hash as its text does, not as its number.
    EXPECT_EQ(std::hash<ActivityEntry::Kind>()(kind), std::hash<std::string_view>()(ActivityEntry::rawValue(kind)));
  }
  EXPECT_EQ(ActivityEntry::rawValue(ActivityEntry::Kind::cleanup), "cleanup");
  for (const char* text : {"Backup", "ERROR", " cleanup", "cleanup ", ""}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ActivityEntry::kindFromRawValue(text));
  }
}

TEST(ActivityEntry, EveryEntryGetsItsOwnId) {
  const ActivityEntry a(kNoon, ActivityEntry::Kind::backup, "Started a backup");
  const ActivityEntry b(kNoon, ActivityEntry::Kind::backup, "Started a backup");
  EXPECT_NE(a, b);
  EXPECT_NE(a.id, b.id);
  const ActivityEntry copy = a;
  EXPECT_EQ(copy, a);
  EXPECT_EQ(std::hash<ActivityEntry>()(copy), std::hash<ActivityEntry>()(a));
}

TEST(ActivityEntryJson, WritesOneLineWithEscapesAndReadsBackEqual) {
  const ActivityEntry entry(kNoon, ActivityEntry::Kind::error, "Couldn't delete /Volumes/x:\n\"busy\"");
  const auto written = toJson(entry);
  ASSERT_TRUE(written);
  // The id differs on each run, so it is spliced into the expected text. The members come in
  // alphabetical order, and slashes are escaped as well as quotes and the newline.
  EXPECT_EQ(encodeCompact(*written), R"({"date":"2026-12-16T12:00:00Z","id":")" + entry.id.text() +
                                         R"(","kind":"error","message":"Couldn't delete \/Volumes\/x:\n\"busy\""})");
  EXPECT_EQ(ActivityEntry::fromJson(*written), entry);
}

TEST(ActivityEntryJson, AFractionOfASecondIsLostOnTheWay) {
  // Written as 12:00:00Z without the quarter second, the date reads back as noon, so the entry
  // that returns no longer equals the one written.
  const ActivityEntry entry(kNoon + 0.25, ActivityEntry::Kind::backup, "");
  const auto read = ActivityEntry::fromJson(*toJson(entry));
  ASSERT_TRUE(read);
  EXPECT_NE(*read, entry);
  EXPECT_EQ(read->date, kNoon);
}

TEST(ActivityEntryJson, ReadsAnIdInEitherCaseAndIgnoresExtraMembers) {
  const auto read = ActivityEntry::fromJson(*parseJson(
      R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","date":"2026-12-16T12:00:00Z","kind":"cleanup",)"
      R"("message":"Deleted 2 snapshots","extra":[1]})"));
  ASSERT_TRUE(read);
  // Reading normalises the lower-case id: text() gives it in upper case.
  EXPECT_EQ(read->id.text(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
  EXPECT_EQ(read->date, kNoon);
  EXPECT_EQ(read->kind, ActivityEntry::Kind::cleanup);
  EXPECT_EQ(read->message, "Deleted 2 snapshots");
}

TEST(ActivityEntryJson, FailsOnAnyMissingOrMistypedMember) {
  const Json valid = *parseJson(
      R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2026-12-16T12:00:00Z","kind":"backup","message":"m"})");
  // A null member and an absent one give different errors. The date with .250 is refused because
  // the stored form has whole seconds only.
  const struct {
    const char* key;
    Json value;  // null with `erase` removes the member
    bool erase;
    const char* error;
  } cases[] = {
      {"message", nullptr, true, "No value for the member \"message\""},
      {"id", nullptr, true, "No value for the member \"id\""},
      {"date", nullptr, false, "The member \"date\" is null"},
      {"kind", "Backup", false, "Cannot initialize Kind from invalid String value Backup"},
      {"kind", 1, false, "Expected a string for \"kind\""},
      {"id", "0F8FAD5B", false, "The member \"id\" holds an invalid UUID"},
      {"date", "2026-12-16T12:00:00.250Z", false, "The member \"date\" holds an invalid date"},
      {"message", false, false, "Expected a string for \"message\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << c.value);
    // A fresh copy for each row keeps one row's damage out of the next.
    Json value = valid;
    if (c.erase) {
      value.erase(c.key);
    } else {
      value[c.key] = c.value;
    }
    const auto read = ActivityEntry::fromJson(value);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().description, c.error);
  }
}

}  // namespace
}  // namespace quillon
