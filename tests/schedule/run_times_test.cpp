/*
 * Pins down when a backup schedule runs, comparing computed instants with ISO 8601 texts that
 * carry their own UTC offset, so an expected value does not depend on the zone rules under test.
 * nextRun turns a reference into the following due time, isQuiet and quietEnd describe the quiet
 * window, upcomingRun combines these with the current time, and upcomingRuns chains the results.
 * Many cases sit at clock changes, where a wall time is missing or comes twice. The closing test
 * checks the rules on random zone histories.
 */
#include "schedule/run_times.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/made_up_zone.h"
#include "util/civil_date.h"
#include "util/iso8601.h"

namespace quillon {
namespace {

// A gtest ASSERT needs a function returning void, so a text that fails to parse is recorded with
// EXPECT and replaced by a default Instant; the calling test goes on and is reported as failed.
Instant at(const char* text) {
  const auto parsed = parseIso8601(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(Instant());
}

class RunTimes : public ::testing::Test {
 protected:
  // January 2026 in New York is EST (-05:00); 2026-01-05 is a Monday.
  Calendar newYork = *Calendar::forZone("America/New_York");

  // Weekdays count from 1 for Sunday, so 2 to 6 are Monday to Friday. The later time is written
  // first, and the cases below still expect 08:00 before 18:00 within a day.
  static BackupSchedule weekdaysAtEightAndSix() {
    BackupSchedule schedule;
    schedule.isEnabled = true;
    schedule.mode = BackupSchedule::Mode::calendar;
    schedule.times = {{18, 0}, {8, 0}};
    schedule.weekdays = {2, 3, 4, 5, 6};
    return schedule;
  }
  // Mode and interval keep their defaults, and the upcomingRun test relies on those being interval
  // mode and 4 hours.
  static BackupSchedule quiet(TimeOfDay start, TimeOfDay end) {
    BackupSchedule schedule;
    schedule.isEnabled = true;
    schedule.hasQuietHours = true;
    schedule.quietStart = start;
    schedule.quietEnd = end;
    return schedule;
  }
};

TEST_F(RunTimes, WithoutAReferenceTheNextRunIsNowInBothModes) {
  const Instant now = at("2026-01-05T10:00:00-05:00");
  BackupSchedule schedule;
  EXPECT_EQ(nextRun(schedule, std::nullopt, now, newYork), now);
  schedule = weekdaysAtEightAndSix();
  // With no times the calendar holds no slot, yet the answer is still now: a missing reference
  // settles the result before slots matter.
  schedule.times.clear();
  EXPECT_EQ(nextRun(schedule, std::nullopt, now, newYork), now);
}

TEST_F(RunTimes, IntervalsAreElapsedTimeFromTheReference) {
  BackupSchedule schedule;
  // Years after the results expected below: nextRun may return an instant long past, since raising
  // it to now is left to upcomingRun.
  const Instant now = at("2030-01-01T00:00:00Z");
  EXPECT_EQ(nextRun(schedule, at("2026-01-05T10:00:00-05:00"), now, newYork), at("2026-01-05T14:00:00-05:00"));
  // Across the spring change the wall clock jumps; the interval does not.
  const Instant beforeChange = at("2026-03-08T00:30:00-05:00");
  // 14400 s is 4 hours: 00:30 EST is 05:30Z, so the run falls at 09:30Z, which New York shows as
  // 05:30 EDT rather than 04:30.
  EXPECT_EQ(nextRun(schedule, beforeChange, now, newYork), beforeChange + 14400);
  schedule.intervalHours = 0;
  EXPECT_EQ(nextRun(schedule, beforeChange, now, newYork), beforeChange);
  schedule.intervalHours = -2;
  EXPECT_EQ(nextRun(schedule, beforeChange, now, newYork), beforeChange - 7200);
  // A run ahead that no stored date can name is none; one far behind is due.
  schedule.intervalHours = INT64_MAX;
  EXPECT_EQ(nextRun(schedule, beforeChange, now, newYork), std::nullopt);
  schedule.intervalHours = 70'000'000;  // some 8,000 years
  EXPECT_EQ(nextRun(schedule, beforeChange, now, newYork), std::nullopt);
  schedule.intervalHours = 8760;
  EXPECT_EQ(nextRun(schedule, beforeChange, now, newYork), beforeChange + 8760 * 3600.0);
  schedule.intervalHours = INT64_MIN;
  EXPECT_LT(*nextRun(schedule, beforeChange, now, newYork), at("0001-01-01T00:00:00Z"));
}

TEST_F(RunTimes, CalendarModeFindsTheFirstSlotStrictlyAfterTheReference) {
  const Instant now = at("2026-01-05T10:00:00-05:00");
  // One slot a week makes the search come round to the reference's own weekday: at Monday 13:00
  // the 12:30 slot has passed, and the next is seven days later. isEnabled stays false, which
  // nextRun does not consult.
  BackupSchedule mondays;
  mondays.mode = BackupSchedule::Mode::calendar;
  mondays.weekdays = {2};
  mondays.times = {{12, 30}};
  const struct {
    const char* name;
    BackupSchedule schedule;
    const char* reference;
    const char* expected;
  } cases[] = {
      {"later the same day", weekdaysAtEightAndSix(), "2026-01-05T09:00:00-05:00", "2026-01-05T18:00:00-05:00"},
      {"over the weekend", weekdaysAtEightAndSix(), "2026-01-09T19:00:00-05:00", "2026-01-12T08:00:00-05:00"},
      {"a slot at the reference does not count", weekdaysAtEightAndSix(), "2026-01-05T08:00:00-05:00",
       "2026-01-05T18:00:00-05:00"},
      {"just before a slot", weekdaysAtEightAndSix(), "2026-01-05T07:59:59-05:00", "2026-01-05T08:00:00-05:00"},
      {"the eighth day", mondays, "2026-01-05T13:00:00-05:00", "2026-01-12T12:30:00-05:00"},
      {"weeks in the past", weekdaysAtEightAndSix(), "2025-11-12T20:00:00-05:00", "2025-11-13T08:00:00-05:00"},
      {"02:30 in the spring gap", [] {
         // 2026-03-08 is a Sunday on which New York jumps from 02:00 EST to 03:00 EDT. The clock
         // never shows 02:30, so the slot runs at the first instant after the gap, 03:00, not at
         // 03:30.
         BackupSchedule s = weekdaysAtEightAndSix();
         s.weekdays = {1};
         s.times = {{2, 30}};
         return s;
       }(),
       "2026-03-07T12:00:00-05:00", "2026-03-08T03:00:00-04:00"},
      {"01:30 repeated in the autumn", [] {
         // On Sunday 2026-11-01 the clock shows 01:30 at -04:00 and an hour later again at -05:00;
         // the slot takes the first showing.
         BackupSchedule s = weekdaysAtEightAndSix();
         s.weekdays = {1};
         s.times = {{1, 30}};
         return s;
       }(),
       "2026-10-31T12:00:00-04:00", "2026-11-01T01:30:00-04:00"},
      {"a time no clock shows is skipped", [] {
         BackupSchedule s = weekdaysAtEightAndSix();
         // Hours run 0 to 23 and minutes 0 to 59, so 24:00, 09:60 and -1:00 drop out singly and
         // 09:15 remains usable.
         s.times = {{24, 0}, {9, 60}, {-1, 0}, {9, 15}};
         return s;
       }(),
       "2026-01-05T09:00:00-05:00", "2026-01-05T09:15:00-05:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nextRun(c.schedule, at(c.reference), now, newYork), at(c.expected));
  }
  // The gap example of the platform's documentation, to the second.
  EXPECT_EQ(at("2026-03-08T03:00:00-04:00").unixSeconds(), 1772953200);
}

// The eight days from the reference's can hold no run: Samoa skipped Friday
// 30 December 2011, and St. John's set its clock back from 00:01 to 23:01 on
// 7 November 2010, behind which Sunday's 00:00 had already passed. The week
// after holds the run.
TEST_F(RunTimes, CalendarModeStepsOverASkippedDayAndAClockSetBack) {
  // At 02:31Z the clock in St. John's reads 23:01 on Saturday again, but Sunday's 00:00 was
  // already shown at 02:30Z, so the run waits a week. A reference of exactly 02:30Z waits too,
  // because a slot must lie after it; one second earlier still gets 02:30Z. The second 00:00, at
  // 03:30Z, is not a slot.
  const struct {
    const char* zone;
    std::int64_t weekday;
    TimeOfDay time;
    const char* reference;
    const char* expected;
  } cases[] = {
      {"Pacific/Apia", 6, {12, 0}, "2011-12-23T13:00:00-10:00", "2012-01-06T12:00:00+14:00"},
      {"Pacific/Apia", 6, {0, 0}, "2011-12-23T00:00:00-10:00", "2012-01-06T00:00:00+14:00"},
      {"America/St_Johns", 1, {0, 0}, "2010-11-07T02:31:00Z", "2010-11-14T00:00:00-03:30"},
      {"America/St_Johns", 1, {0, 0}, "2010-11-07T02:30:00Z", "2010-11-14T00:00:00-03:30"},
      {"America/St_Johns", 1, {0, 0}, "2010-11-07T02:29:59Z", "2010-11-07T00:00:00-02:30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.reference);
    BackupSchedule schedule = weekdaysAtEightAndSix();
    schedule.weekdays = {c.weekday};
    schedule.times = {c.time};
    const Instant reference = at(c.reference);
    EXPECT_EQ(nextRun(schedule, reference, reference, *Calendar::forZone(c.zone)), at(c.expected));
  }
}

TEST_F(RunTimes, CalendarModeWithoutUsableDaysOrTimesHasNoNextRun) {
  const Instant reference = at("2026-01-05T09:00:00-05:00");
  // Weekdays outside 1 to 7 match no day; they are not wrapped, or 8 would act as Sunday and give
  // a run. The 64-bit extremes must be turned away without overflowing.
  for (const std::set<std::int64_t>& weekdays : {std::set<std::int64_t>{0}, {8}, {}, {INT64_MIN, INT64_MAX}}) {
    BackupSchedule schedule = weekdaysAtEightAndSix();
    schedule.weekdays = weekdays;
    EXPECT_EQ(nextRun(schedule, reference, reference, newYork), std::nullopt);
  }
  BackupSchedule schedule = weekdaysAtEightAndSix();
  schedule.times = {};
  EXPECT_EQ(nextRun(schedule, reference, reference, newYork), std::nullopt);
  schedule.times = {{INT64_MAX, INT64_MAX}, {25, 0}};
  EXPECT_EQ(nextRun(schedule, reference, reference, newYork), std::nullopt);
}

TEST_F(RunTimes, QuietHoursIncludeTheStartMinuteAndExcludeTheEnd) {
  // A start later than the end makes the window span midnight. Equal ends make an empty window,
  // not a whole day. One end that no clock shows switches the window off: were 07:60 read as
  // 08:00, 23:00 would be quiet.
  const struct {
    TimeOfDay start, end;
    const char* time;
    bool quiet;
  } cases[] = {
      {{22, 0}, {7, 0}, "22:00:00", true},  {{22, 0}, {7, 0}, "23:30:00", true},
      {{22, 0}, {7, 0}, "06:59:59", true},  {{22, 0}, {7, 0}, "07:00:00", false},
      {{22, 0}, {7, 0}, "21:59:59", false}, {{9, 0}, {17, 0}, "09:00:00", true},
      {{9, 0}, {17, 0}, "17:00:00", false}, {{9, 0}, {17, 0}, "08:59:00", false},
      {{12, 0}, {12, 0}, "12:00:00", false}, {{12, 0}, {12, 0}, "03:00:00", false},
      {{25, 0}, {7, 0}, "03:00:00", false}, {{22, 0}, {7, 60}, "23:00:00", false},
      {{INT64_MIN, 0}, {INT64_MAX, 0}, "12:00:00", false},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("2026-01-05T") + c.time + "-05:00";
    SCOPED_TRACE(text);
    EXPECT_EQ(isQuiet(quiet(c.start, c.end), at(text.c_str()), newYork), c.quiet);
  }
  BackupSchedule off = quiet({0, 0}, {23, 59});
  // Noon lies inside 00:00 to 23:59, so the cleared flag alone makes the answer false.
  off.hasQuietHours = false;
  EXPECT_FALSE(isQuiet(off, at("2026-01-05T12:00:00-05:00"), newYork));
}

TEST_F(RunTimes, QuietHoursEndStrictlyAfterTheGivenInstant) {
  // quietEnd looks for the next end whether or not the instant is quiet: at 07:00, when quiet
  // hours are just over, it gives 07:00 the next day. A caller that means the current window has
  // to ask isQuiet first.
  const BackupSchedule schedule = quiet({22, 0}, {7, 0});
  EXPECT_EQ(quietEnd(schedule, at("2026-01-05T02:00:00-05:00"), newYork), at("2026-01-05T07:00:00-05:00"));
  EXPECT_EQ(quietEnd(schedule, at("2026-01-05T23:30:00-05:00"), newYork), at("2026-01-06T07:00:00-05:00"));
  EXPECT_EQ(quietEnd(schedule, at("2026-01-05T07:00:00-05:00"), newYork), at("2026-01-06T07:00:00-05:00"));
  // An end inside tomorrow's gap moves past it; today's moved end does not
  // carry over to tomorrow.
  const BackupSchedule gap = quiet({1, 0}, {2, 30});
  EXPECT_EQ(quietEnd(gap, at("2026-03-07T02:45:00-05:00"), newYork), at("2026-03-08T03:00:00-04:00"));
  EXPECT_EQ(quietEnd(gap, at("2026-03-08T03:10:00-04:00"), newYork), at("2026-03-09T02:30:00-04:00"));
  EXPECT_EQ(quietEnd(quiet({22, 0}, {7, 60}), at("2026-01-05T02:00:00-05:00"), newYork), std::nullopt);

  // St. John's set its clock back from 00:01 to 23:01 on 7 November 2010:
  // at 23:01 the second time, quiet until 00:00, both today's end and
  // tomorrow's first 00:00 lie behind; the end after them is the next day's.
  const Calendar stJohns = *Calendar::forZone("America/St_Johns");
  const Instant setBack = at("2010-11-07T02:31:00Z");
  ASSERT_TRUE(isQuiet(quiet({22, 0}, {0, 0}), setBack, stJohns));
  EXPECT_EQ(quietEnd(quiet({22, 0}, {0, 0}), setBack, stJohns), at("2010-11-08T00:00:00-03:30"));
  EXPECT_EQ(quietEnd(quiet({22, 0}, {0, 0}), at("2010-11-07T02:29:00Z"), stJohns), at("2010-11-07T00:00:00-02:30"));
}

TEST_F(RunTimes, UpcomingRunIsTheLaterOfNextRunAndNowOutsideQuietHours) {
  BackupSchedule schedule = quiet({22, 0}, {7, 0});
  const Instant reference = at("2026-01-05T10:00:00-05:00");  // interval 4 h: due 14:00
  // The due time is first raised to now, then moved to the end of quiet hours if it falls in them.
  // In the last case 14:00 becomes 23:00, which is quiet, and so 07:00 the next day.
  const struct {
    const char* name;
    const char* now;
    const char* expected;
  } cases[] = {
      {"due in the future", "2026-01-05T11:00:00-05:00", "2026-01-05T14:00:00-05:00"},
      {"overdue", "2026-01-05T15:00:00-05:00", "2026-01-05T15:00:00-05:00"},
      {"overdue in quiet hours", "2026-01-05T23:00:00-05:00", "2026-01-06T07:00:00-05:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(upcomingRun(schedule, reference, at(c.now), newYork), at(c.expected));
  }
  schedule.intervalHours = 13;  // due 23:00, inside quiet hours
  EXPECT_EQ(upcomingRun(schedule, reference, at("2026-01-05T11:00:00-05:00"), newYork),
            at("2026-01-06T07:00:00-05:00"));
  schedule.isEnabled = false;
  EXPECT_EQ(upcomingRun(schedule, reference, at("2026-01-05T11:00:00-05:00"), newYork), std::nullopt);
  schedule = weekdaysAtEightAndSix();
  // No slot means no run; the empty result must not be replaced by now.
  schedule.weekdays = {};
  EXPECT_EQ(upcomingRun(schedule, reference, at("2026-01-05T11:00:00-05:00"), newYork), std::nullopt);
}

TEST_F(RunTimes, UpcomingRunsCountEachRunFromTheOneBefore) {
  BackupSchedule every4;
  every4.isEnabled = true;
  // A later run counts from the run before it as it takes place, not from the original grid: 01:00
  // + 4 h is overdue at 10:00, so the next is 14:00 rather than 13:00.
  every4.intervalHours = 4;
  const Instant now = at("2026-01-05T10:00:00-05:00");
  // The first is due already, so it is now; the rest follow it by the interval.
  EXPECT_EQ(upcomingRuns(every4, at("2026-01-05T01:00:00-05:00"), now, newYork, 3),
            (std::vector<Instant>{now, at("2026-01-05T14:00:00-05:00"), at("2026-01-05T18:00:00-05:00")}));

  // Friday 18:00, then Monday 08:00: the weekend has no slot.
  EXPECT_EQ(upcomingRuns(weekdaysAtEightAndSix(), at("2026-01-09T08:00:00-05:00"), at("2026-01-09T09:00:00-05:00"),
                         newYork, 3),
            (std::vector<Instant>{at("2026-01-09T18:00:00-05:00"), at("2026-01-12T08:00:00-05:00"),
                                  at("2026-01-12T18:00:00-05:00")}));
}

TEST_F(RunTimes, UpcomingRunsLeaveQuietHoursAndCrossDaylightSavingChanges) {
  // Every 6 hours, quiet from 22:00 to 07:00: the run of 23:00 waits until 07:00.
  BackupSchedule schedule = quiet({22, 0}, {7, 0});
  // 17:00 + 6 h is 23:00, moved to 07:00; the third run counts from the moved one, giving 13:00.
  schedule.intervalHours = 6;
  EXPECT_EQ(upcomingRuns(schedule, at("2026-01-05T11:00:00-05:00"), at("2026-01-05T12:00:00-05:00"), newYork, 3),
            (std::vector<Instant>{at("2026-01-05T17:00:00-05:00"), at("2026-01-06T07:00:00-05:00"),
                                  at("2026-01-06T13:00:00-05:00")}));

  // Daily at 02:30: on 2026-03-08 New York skips from 02:00 to 03:00.
  BackupSchedule daily;
  daily.isEnabled = true;
  daily.mode = BackupSchedule::Mode::calendar;
  // Weekdays keep their default, which has to include the Sunday, Monday and Tuesday expected
  // here. The run moved to 03:00 does not shift the later ones, which return to 02:30.
  daily.times = {{2, 30}};
  EXPECT_EQ(upcomingRuns(daily, at("2026-03-07T02:30:00-05:00"), at("2026-03-07T12:00:00-05:00"), newYork, 3),
            (std::vector<Instant>{at("2026-03-08T03:00:00-04:00"), at("2026-03-09T02:30:00-04:00"),
                                  at("2026-03-10T02:30:00-04:00")}));
}

TEST_F(RunTimes, UpcomingRunsStopWhereTheScheduleGivesNoMore) {
  const Instant now = at("2026-01-05T10:00:00-05:00");
  BackupSchedule off;
  EXPECT_TRUE(upcomingRuns(off, std::nullopt, now, newYork, 5).empty());
  BackupSchedule noDays = weekdaysAtEightAndSix();
  noDays.weekdays.clear();
  EXPECT_TRUE(upcomingRuns(noDays, now - 3600, now, newYork, 5).empty());
  // The first run is overdue and so becomes now. One counted from it would lie at now or 3 hours
  // before, never later, so the list ends after a single entry instead of repeating now.
  for (const std::int64_t hours : {0, -3}) {
    SCOPED_TRACE(hours);
    BackupSchedule everyStart;
    everyStart.isEnabled = true;
    everyStart.intervalHours = hours;
    EXPECT_EQ(upcomingRuns(everyStart, now - 60, now, newYork, 5), std::vector<Instant>{now});
  }
  EXPECT_TRUE(upcomingRuns(weekdaysAtEightAndSix(), now, now, newYork, 0).empty());
}

// Whatever a zone's history within the calendar's bound (offsets under a
// day either way, each held an hour or more; here they leap by up to a day,
// skipping and repeating whole days): a schedule with a time that a clock
// shows and a weekday has a next run after its reference, and quiet hours
// that hold end after the instant asked about.
TEST(RunTimesInvariants, HoldInZonesOfAnyHistory) {
  // The fixed seed makes a failure repeatable, though the standard leaves the distributions'
  // algorithms to the library, so another library may try other cases.
  std::mt19937_64 random(18);
  std::uniform_int_distribution<std::int64_t> offsetMinutes(-1439, 1439);
  std::uniform_int_distribution<std::int64_t> holdMinutes(60, 2880);
  std::uniform_int_distribution<std::int64_t> hour(0, 23);
  std::uniform_int_distribution<std::int64_t> minute(0, 59);
  std::uniform_int_distribution<std::int64_t> weekday(1, 7);
  const auto base = static_cast<std::int64_t>(at("2031-01-01T00:00:00Z").unixSeconds());
  std::uniform_real_distribution<double> within(0, 14.0 * kSecondsPerDay);
  for (int history = 0; history < 30; ++history) {
    SCOPED_TRACE("history " + std::to_string(history));
    testing::MadeUpZone::Changes changes;
    // The first change comes before the earliest reference and the last at day 20 or later, past
    // the 14 days that references are drawn from. Adding the step before storing makes the times
    // rise strictly.
    for (std::int64_t change = base - 3 * kSecondsPerDay; change < base + 20 * kSecondsPerDay;) {
      change += holdMinutes(random) * 60;
      changes.push_back({change, offsetMinutes(random) * 60});
    }
    const Calendar calendar = testing::MadeUpZone::calendar(offsetMinutes(random) * 60, changes);
    for (int n = 0; n < 40; ++n) {
      BackupSchedule schedule;
      schedule.isEnabled = true;
      schedule.mode = BackupSchedule::Mode::calendar;
      schedule.times = {{hour(random), minute(random)}};
      schedule.weekdays = {weekday(random)};
      schedule.hasQuietHours = true;
      schedule.quietStart = {hour(random), minute(random)};
      schedule.quietEnd = {hour(random), minute(random)};
      const Instant reference = Instant::fromUnixSeconds(static_cast<double>(base) + within(random));
      SCOPED_TRACE(iso8601Text(reference).value_or("?") + " " + encodeCompact(toJson(schedule)));
      const auto next = nextRun(schedule, reference, reference, calendar);
      // The reference also serves as now. A run at its own reference would be due again at once,
      // hence strictly after.
      ASSERT_TRUE(next && *next > reference);
      if (isQuiet(schedule, reference, calendar)) {
        const auto end = quietEnd(schedule, reference, calendar);
        ASSERT_TRUE(end && *end > reference);
      }
    }
  }
}

}  // namespace
}  // namespace quillon
