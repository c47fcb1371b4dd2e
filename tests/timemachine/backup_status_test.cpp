/*
 * Checks how a property list describing a backup's state is parsed into a running flag, a phase, a
 * fraction done and a time remaining. Small hand-written dictionaries pin down the rule for each
 * entry, and recorded samples show that the XML and binary forms give the same result. A mistyped
 * entry counts as absent, while input of the wrong overall shape is an error with a fixed text.
 */
#include "timemachine/backup_status.h"

#include <gtest/gtest.h>

#include "support/plist_samples.h"

namespace quillon {
namespace {

using testing::plistDictionary;

// These two helpers set a single field and leave the others at false or absent, so comparing whole
// statuses also shows that no other field was filled in.
BackupStatus withFraction(double fraction) { return {false, std::nullopt, fraction, std::nullopt}; }
BackupStatus runningStatus() { return {true, std::nullopt, std::nullopt, std::nullopt}; }

TEST(ParseStatus, FollowsTheRulesForEachEntry) {
  // The percent inside Progress is used if it can be read as a number, and the top-level one
  // otherwise. So a nested -1 ends the search and gives no fraction, despite the 0.5 beside it,
  // whereas the text " 0.5" isn't accepted as a number and lets the top-level 0.75 through. Values
  // above 1 are lowered to 1, so 1.5 becomes 1.0.
  const struct {
    const char* name;
    const char* entries;
    BackupStatus status;
  } cases[] = {
      {"empty dictionary is idle", "", BackupStatus::idle},
      {"nested percent wins over top-level percent",
       "<key>Progress</key><dict><key>Percent</key><real>0.25</real></dict><key>Percent</key><real>0.9</real>",
       withFraction(0.25)},
      {"top-level percent without progress is capped at 1", "<key>Percent</key><real>1.5</real>", withFraction(1.0)},
      {"nested -1 is a number, so the top level is not consulted",
       "<key>Progress</key><dict><key>Percent</key><integer>-1</integer></dict><key>Percent</key><real>0.5</real>",
       BackupStatus::idle},
      {"top-level -1", "<key>Percent</key><string>-1</string>", BackupStatus::idle},
      {"zero stays zero", "<key>Percent</key><integer>0</integer>", withFraction(0.0)},
      {"nested text percent", "<key>Progress</key><dict><key>Percent</key><string>0.5</string></dict>",
       withFraction(0.5)},
      {"nested text with a leading blank falls back to the top level",
       "<key>Progress</key><dict><key>Percent</key><string> 0.5</string></dict>"
       "<key>Percent</key><string>0.75</string>",
       withFraction(0.75)},
      {"not-a-number percent", "<key>Percent</key><string>nan</string>", BackupStatus::idle},
      {"progress of another type is ignored",
       "<key>Progress</key><string>0.5</string><key>Percent</key><real>0.1</real>", withFraction(0.1)},
      {"running as boolean true", "<key>Running</key><true/>", runningStatus()},
      {"running as integer 1", "<key>Running</key><integer>1</integer>", runningStatus()},
      {"running as integer 0", "<key>Running</key><integer>0</integer>", BackupStatus::idle},
      {"running as a text holding 1", "<key>Running</key><string>1</string>", BackupStatus::idle},
      {"phase as text", "<key>BackupPhase</key><string>Copying</string>", {false, "Copying", std::nullopt, std::nullopt}},
      {"phase of another type", "<key>BackupPhase</key><integer>3</integer>", BackupStatus::idle},
      {"nested time remaining, unconverted and unclamped",
       "<key>Progress</key><dict><key>TimeRemaining</key><real>-12.5</real></dict>", {false, std::nullopt, std::nullopt, -12.5}},
      {"top-level time remaining is ignored", "<key>TimeRemaining</key><integer>60</integer>", BackupStatus::idle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto status = parseStatus(plistDictionary(c.entries));
    // The status may be dereferenced only after this check; on failure the parser's own
    // description is printed.
    ASSERT_TRUE(status.has_value()) << status.error().description;
    EXPECT_EQ(*status, c.status);
  }
}

TEST(ParseStatus, ReadsRecordedOutputInXmlAndBinaryForm) {
  // Both samples must give this one status, with the fraction at full precision and the time
  // remaining as recorded.
  const BackupStatus copying{true, "Copying", 0.0023993862549795, 5412};
  for (const char* name : {"status_running.xml", "status_running.bplist"}) {
    SCOPED_TRACE(name);
    const auto status = parseStatus(testing::recordedSample(name));
    ASSERT_TRUE(status.has_value()) << status.error().description;
    EXPECT_EQ(*status, copying);
  }
  const auto idle = parseStatus(testing::recordedSample("status_idle.xml"));
  ASSERT_TRUE(idle.has_value()) << idle.error().description;
  EXPECT_EQ(*idle, BackupStatus::idle);
}

// Two failures with different texts: the array is a valid property list whose top level isn't a
// dictionary, while the plain text isn't a property list at all.
TEST(ParseStatus, FailsOnTheWrongShapeAndOnBytesThatAreNoPropertyList) {
  const auto array = parseStatus(testing::plistDocument("<array/>"));
  ASSERT_FALSE(array.has_value());
  EXPECT_EQ(array.error().description, "Unexpected output from tmutil");

  const auto text = parseStatus("Backup session status: Running = 0;");
  ASSERT_FALSE(text.has_value());
  // The text is compared byte for byte, and its apostrophes are the typographic U+2019, not the
  // ASCII one.
  EXPECT_EQ(text.error().description, "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
}

}  // namespace
}  // namespace quillon
