/*
 * Covers changing settings by "key=value" arguments and writing them back as text. settingChange
 * splits an argument, applyChanges reads each value by its key and then checks the result as a
 * whole, and settingText gives the text for one key. A batch is applied completely or not at all,
 * and a refusal lists its reasons one per line. The check looks at the combined result because one
 * change can make another member a problem, as switching to the calendar does when there are no
 * times.
 */
#include "store/settings_edit.h"

#include <gtest/gtest.h>

#include "store/settings_check.h"

namespace quillon {
namespace {

// Turns arguments into one batch for applyChanges. Each argument must contain an equals sign,
// since the result of settingChange is used unchecked. No disk capacity is passed, so free space
// has no upper limit in the tests that use this.
Expected<QuillonSettings> apply(const QuillonSettings& settings, const std::vector<std::string>& arguments) {
  std::vector<SettingChange> changes;
  for (const std::string& argument : arguments) changes.push_back(*settingChange(argument));
  return applyChanges(settings, changes);
}

TEST(SettingChange, SplitsAtTheFirstEquals) {
  const auto change = settingChange("schedule.times=a=b");
  ASSERT_TRUE(change);
  EXPECT_EQ(change->key, "schedule.times");
  EXPECT_EQ(change->value, "a=b");
  // An empty value is still a change, because it is how a list is cleared; without an equals sign
  // there is no change at all.
  EXPECT_EQ(settingChange("key=")->value, "");
  EXPECT_FALSE(settingChange("schedule.isEnabled"));
}

TEST(ApplyChanges, ReadsEachKindOfValue) {
  // The lists are lenient: an hour may have one digit, a space may follow a comma, and weekdays
  // mix numbers with short names in either case.
  const auto changed = apply(QuillonSettings(), {"schedule.isEnabled=true", "schedule.mode=calendar",
                                                 "schedule.times=7:05, 18:30,00:00", "schedule.weekdays=SUN,mon,7,3",
                                                 "schedule.quietStart=22:00", "snapshots.maxCount=12",
                                                 "snapshots.limitsAge=false", "snapshots.minFreeGB=0"});
  ASSERT_TRUE(changed) << changed.error().description;
  QuillonSettings expected;
  expected.schedule.isEnabled = true;
  expected.schedule.mode = BackupSchedule::Mode::calendar;
  // Times stay in the order they were typed, so midnight comes last here.
  expected.schedule.times = {{7, 5}, {18, 30}, {0, 0}};
  // SUN is 1 and mon is 2, as the week starts with Sunday at 1; together with 7 and 3 this gives
  // 1, 2, 3 and 7.
  expected.schedule.weekdays = {1, 2, 3, 7};
  expected.schedule.quietStart = {22, 0};
  expected.snapshots.maxCount = 12;
  expected.snapshots.limitsAge = false;
  expected.snapshots.minFreeGB = 0;
  EXPECT_EQ(*changed, expected);
  // An empty list is allowed where nothing depends on it.
  EXPECT_TRUE(apply(QuillonSettings(), {"schedule.times="})->schedule.times.empty());
}

TEST(ApplyChanges, RefusesValuesThatDoNotRead) {
  // Each value is close to a valid one: a flag in capitals, a space before a single number, a
  // minute of one digit, a comma with nothing after it, a weekday written out in full. The last
  // number is 2^63, one more than a 64-bit integer can hold.
  const char* const cases[] = {
      "schedule.isEnabled=True", "schedule.isEnabled=1",     "schedule.intervalHours=4.0",
      "schedule.intervalHours=+4", "schedule.intervalHours= 4", "schedule.intervalHours=",
      "schedule.times=12:3",     "schedule.times=12.30",     "schedule.times=123:00",
      "schedule.times=12:30,",   "schedule.quietEnd=-1:00",  "schedule.weekdays=Sunday",
      "schedule.weekdays=1;2",   "schedule.mode=",           "snapshots.maxCount=9223372036854775808",
  };
  for (const char* argument : cases) {
    SCOPED_TRACE(argument);
    const auto refused = apply(QuillonSettings(), {argument});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().description.find("doesn't read as a value of"), std::string::npos)
        << refused.error().description;
    // Refusals are joined by line breaks, so a text without one means that the single bad argument
    // gave a single refusal.
    EXPECT_EQ(refused.error().description.find('\n'), std::string::npos);
  }
}

TEST(ApplyChanges, RefusesNewProblemsAndProblemsUnderAChangedKeyButKeepsOldOnesElsewhere) {
  QuillonSettings suspicious;
  // The starting settings already have a problem, which lets the lines below separate old problems
  // from those that a change causes or leaves in place.
  suspicious.snapshots.maxCount = 0;
  // A change elsewhere goes through; the problem was there before.
  EXPECT_TRUE(apply(suspicious, {"schedule.isEnabled=true"}));
  // The bad member itself can be mended, but not changed to another bad value.
  EXPECT_EQ(apply(suspicious, {"snapshots.maxCount=2"})->snapshots.maxCount, 2);
  // The problem existed before, but its key is among the changes, so it is refused. The message
  // begins with the argument as given.
  EXPECT_EQ(apply(suspicious, {"snapshots.maxCount=-1"}).error().description,
            "snapshots.maxCount=-1: a count limit below 1 deletes every local snapshot (allowed: 1 or more)");
  // Switching to the calendar with no times left is a problem of no changed key.
  QuillonSettings noTimes;
  noTimes.schedule.times.clear();
  // The times weren't changed, so the message begins with the bare key and no value. The same
  // empty list was no problem in the interval mode of the defaults.
  EXPECT_EQ(apply(noTimes, {"schedule.mode=calendar"}).error().description,
            "schedule.times: a calendar schedule without times never backs up (allowed: at least one time)");
}

// Against the startup disk's capacity, when known: a free-space goal above
// it is refused as it is set, one up to it goes through; an interval is
// refused beyond a year.
TEST(ApplyChanges, RefusesFreeSpaceBeyondTheDiskAndIntervalsBeyondAYear) {
  const std::int64_t disk = 494'384'795'648;
  // A null refusal marks a change that goes through. The disk holds 494 whole gigabytes, so 494
  // passes and 495 doesn't. An unknown capacity lifts the limit on free space but not the one on
  // the interval, and the largest 64-bit interval reads as a number and is refused only by the
  // check.
  const struct {
    const char* change;
    std::optional<std::int64_t> capacity;
    const char* refusal;
  } cases[] = {
      {"snapshots.minFreeGB=100000", disk,
       "snapshots.minFreeGB=100000: 100000 GB is more than the startup disk holds: asking for that much free space "
       "would delete every local snapshot, so the agent asks for none (allowed: 0 to 494)"},
      {"snapshots.minFreeGB=495", disk,
       "snapshots.minFreeGB=495: 495 GB is more than the startup disk holds: asking for that much free space would "
       "delete every local snapshot, so the agent asks for none (allowed: 0 to 494)"},
      {"snapshots.minFreeGB=494", disk, nullptr},
      {"snapshots.minFreeGB=100000", std::nullopt, nullptr},
      {"schedule.intervalHours=8761", disk,
       "schedule.intervalHours=8761: an interval above a year leaves the Mac without a scheduled backup for longer "
       "than that (allowed: 1 to 8760)"},
      {"schedule.intervalHours=9223372036854775807", std::nullopt,
       "schedule.intervalHours=9223372036854775807: an interval above a year leaves the Mac without a scheduled "
       "backup for longer than that (allowed: 1 to 8760)"},
      {"schedule.intervalHours=8760", disk, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    const auto change = settingChange(c.change);
    ASSERT_TRUE(change);
    const auto applied = applyChanges(QuillonSettings(), {*change}, c.capacity);
    if (c.refusal) {
      ASSERT_FALSE(applied);
      EXPECT_EQ(applied.error().description, c.refusal);
    } else {
      EXPECT_TRUE(applied);
    }
  }
}

TEST(ApplyChanges, ReportsEveryRefusalAndAppliesNone) {
  const auto refused = apply(QuillonSettings(), {"schedule.isEnabled=true", "nothing=1", "snapshots.maxCount=x",
                                                 "schedule.weekdays=9", "nothing=2"});
  ASSERT_FALSE(refused);
  // The order shows two stages. Unknown keys and unreadable values come first, in the order of the
  // arguments; the weekday 9 reads as a number and is refused only by the check that follows, so
  // it comes last although "nothing=2" was given after it. The valid first change has no line
  // here.
  EXPECT_EQ(refused.error().description,
            "nothing=1: there is no setting nothing\n"
            "snapshots.maxCount=x: \"x\" doesn't read as a value of snapshots.maxCount (allowed: 1 or more)\n"
            "nothing=2: there is no setting nothing\n"
            "schedule.weekdays=9: 9 is no weekday: it never matches (allowed: 1 (Sunday) to 7 (Saturday))");
}

TEST(SettingText, WritesEveryKeyAsApplyChangesReadsIt) {
  QuillonSettings settings;
  settings.schedule.isEnabled = true;
  settings.schedule.mode = BackupSchedule::Mode::calendar;
  settings.schedule.times = {{7, 5}, {18, 30}};
  settings.schedule.weekdays = {2, 6};
  settings.schedule.quietEnd = {6, 0};
  settings.snapshots.maxCount = 9;
  // Hours are padded to two digits and no space follows the comma, so the text can differ from
  // what was typed: 7:05 comes back as 07:05.
  EXPECT_EQ(settingText(settings, "schedule.times"), "07:05,18:30");
  EXPECT_EQ(settingText(settings, "schedule.weekdays"), "Mon,Fri");
  EXPECT_EQ(settingText(settings, "schedule.mode"), "calendar");
  EXPECT_EQ(settingText(settings, "snapshots.isEnabled"), "false");
  // An unknown key gives an empty text and no error. An empty list of times can look the same, so
  // the text alone doesn't show whether a key exists.
  EXPECT_EQ(settingText(settings, "no.such"), "");
  std::vector<SettingChange> all;
  // Every key is written out and applied to the defaults in one batch. The result equals the
  // settings only if each text reads back to its own value, so a new key is covered as soon as it
  // is in settingKeys.
  for (const SettingKey& key : settingKeys) all.push_back({key.path(), settingText(settings, key.path())});
  EXPECT_EQ(applyChanges(QuillonSettings(), all), settings);
}

}  // namespace
}  // namespace quillon
