/*
 * Checks the backup schedule first as a plain value, with its defaults, mode texts and equality,
 * and then as JSON. toJson and fromJson have to be exact inverses, even for values that no clock
 * or calendar knows. Reading is strict about the presence and type of the schedule's members but
 * not about their ranges, and a failure comes back as an error whose description names the
 * culprit.
 */
#include "schedule/backup_schedule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillon {
namespace {

// The flags are off while the values behind them are already filled in: turning on hasQuietHours
// alone gives 09:00 to 17:00. Tests that start from a default schedule and change one member
// depend on these values.
TEST(BackupSchedule, DefaultsAreOffIntervalOfFourHoursAndNoConditions) {
  const BackupSchedule schedule;
  EXPECT_FALSE(schedule.isEnabled);
  EXPECT_EQ(schedule.mode, BackupSchedule::Mode::interval);
  EXPECT_EQ(schedule.intervalHours, 4);
  EXPECT_EQ(schedule.times, (std::vector<TimeOfDay>{{12, 30}}));
  EXPECT_EQ(schedule.weekdays, (std::set<std::int64_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_FALSE(schedule.requiresPower);
  EXPECT_FALSE(schedule.waitsForIdle);
  EXPECT_EQ(schedule.idleMinutes, 10);
  EXPECT_FALSE(schedule.hasQuietHours);
  EXPECT_EQ(schedule.quietStart, (TimeOfDay{9, 0}));
  EXPECT_EQ(schedule.quietEnd, (TimeOfDay{17, 0}));
}

// The match neither folds case nor trims blanks, and unknown text gives nullopt instead of falling
// back to a mode.
TEST(BackupSchedule, ModesConvertByExactRawText) {
  EXPECT_EQ(BackupSchedule::rawValue(BackupSchedule::Mode::calendar), "calendar");
  EXPECT_EQ(BackupSchedule::modeFromRawValue("interval"), BackupSchedule::Mode::interval);
  EXPECT_EQ(BackupSchedule::modeFromRawValue("Calendar"), std::nullopt);
  EXPECT_EQ(BackupSchedule::modeFromRawValue(" calendar"), std::nullopt);
  EXPECT_EQ(BackupSchedule::allModes.size(), 2u);
}

// Times are a vector, so their order counts; weekdays are a set, which holds {4, 3, 2} and {2, 3,
// 4} alike.
TEST(BackupSchedule, EqualityKeepsTimeOrderButNotWeekdayOrder) {
  BackupSchedule a;
  BackupSchedule b;
  a.times = {{8, 0}, {18, 0}};
  b.times = {{18, 0}, {8, 0}};
  EXPECT_NE(a, b);
  // The times are made equal first, so that the last comparison depends on the weekdays alone.
  b.times = a.times;
  a.weekdays = {2, 3, 4};
  b.weekdays = {4, 3, 2};
  EXPECT_EQ(a, b);
}

TEST(BackupScheduleJson, WritesEveryMemberAndReadsBackEqual) {
  BackupSchedule schedule;
  EXPECT_EQ(*BackupSchedule::fromJson(toJson(schedule)), schedule);
  schedule.isEnabled = true;
  schedule.mode = BackupSchedule::Mode::calendar;
  // The repeated 08:00, the weekdays 0 and 9, the interval of -3 and the time 25:61 must all
  // survive the round trip, as neither direction corrects or drops them.
  schedule.times = {{18, 0}, {8, 0}, {8, 0}};
  schedule.weekdays = {0, 2, 9};
  schedule.intervalHours = -3;
  schedule.quietStart = {25, 61};
  const Json written = toJson(schedule);
  // One entry for each member of the schedule, so adding a member to the JSON means changing this
  // count.
  EXPECT_EQ(written.size(), 11u);
  EXPECT_EQ(written["times"][0]["hour"], 18);
  EXPECT_EQ(*BackupSchedule::fromJson(written), schedule);
}

// An integer may be written with a fraction of zero, as the 6.0 in the next test, but 4.5 is
// refused. 9223372036854775808 is 2^63, one more than a signed 64-bit integer can hold.
TEST(BackupScheduleJson, ReadingIsStrictAboutEveryMember) {
  // Both helpers change a copy of this valid document, so a row built with them differs from it in
  // one member and can fail only because of that one.
  const Json valid = toJson(BackupSchedule());
  const auto without = [&](const char* key) {
    Json copy = valid;
    copy.erase(key);
    return copy;
  };
  const auto with = [&](const char* key, Json value) {
    Json copy = valid;
    copy[key] = std::move(value);
    return copy;
  };
  // Each failure names what it found wrong, so that a person can find it in
  // the file.
  const struct {
    const char* name;
    Json value;
    const char* named;
  } failures[] = {
      {"not an object", Json::array(), "BackupSchedule"},
      {"missing idleMinutes", without("idleMinutes"), "\"idleMinutes\""},
      {"missing quietEnd", without("quietEnd"), "\"quietEnd\""},
      {"null isEnabled", with("isEnabled", nullptr), "\"isEnabled\""},
      {"capitalised mode", with("mode", "Calendar"), "Calendar"},
      {"mode as number", with("mode", 1), "\"mode\""},
      {"number for a flag", with("requiresPower", 1), "\"requiresPower\""},
      {"fraction for an integer", with("intervalHours", 4.5), "\"intervalHours\""},
      {"string for an integer", with("idleMinutes", "10"), "\"idleMinutes\""},
      {"integer beyond 64 bits", with("intervalHours", 9223372036854775808ULL), "\"intervalHours\""},
      {"times not an array", with("times", Json::object()), "\"times\""},
      {"weekdays not an array", with("weekdays", 1), "\"weekdays\""},
      {"weekday not an integer", with("weekdays", Json{1, "2"}), "\"weekdays\""},
      {"time not an object", with("times", Json::array({Json{12, 30}})), "TimeOfDay"},
      {"time without minute", with("times", Json::array({Json{{"hour", 12}}})), "\"minute\""},
      {"quietStart not an object", with("quietStart", 9), "\"quietStart\""},
      {"quietStart with null hour", with("quietStart", Json{{"hour", nullptr}, {"minute", 0}}), "\"hour\""},
  };
  for (const auto& c : failures) {
    SCOPED_TRACE(c.name);
    const auto read = BackupSchedule::fromJson(c.value);
    // ASSERT, because the next line reads the error, which is there only when reading failed.
    ASSERT_FALSE(read.has_value());
    EXPECT_THAT(read.error().description, testing::HasSubstr(c.named));
  }
}

// Unknown members such as "second" and "comment" are ignored, hour and minute may come in either
// order, and the repeated weekday in [2,2,3] collapses in the set.
TEST(BackupScheduleJson, AcceptsWhatThePlatformDecoderAccepts) {
  const auto parsed = parseJson(R"({"isEnabled":true,"mode":"calendar","intervalHours":6.0,
      "times":[{"hour":18,"minute":0,"second":5},{"minute":30,"hour":7}],"weekdays":[2,2,3],
      "requiresPower":false,"waitsForIdle":true,"idleMinutes":0,"hasQuietHours":true,
      "quietStart":{"hour":22,"minute":0},"quietEnd":{"hour":7,"minute":0},"comment":"extra"})");
  ASSERT_TRUE(parsed);
  const auto schedule = BackupSchedule::fromJson(*parsed);
  ASSERT_TRUE(schedule) << schedule.error().description;
  EXPECT_EQ(schedule->intervalHours, 6);
  EXPECT_EQ(schedule->times, (std::vector<TimeOfDay>{{18, 0}, {7, 30}}));
  EXPECT_EQ(schedule->weekdays, (std::set<std::int64_t>{2, 3}));
  EXPECT_EQ(schedule->quietEnd, (TimeOfDay{7, 0}));
}

}  // namespace
}  // namespace quillon
