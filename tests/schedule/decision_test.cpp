/*
 * Checks decide, which turns a schedule, the reference its next run is counted from, the current
 * time, the machine's conditions and a calendar into off, not due, wait or start. The questions
 * have a fixed order: enabled, due, quiet hours, power, idle time, running backup, destination;
 * the first that stands in the way gives the answer. Most tests take enabled() and kReference,
 * which make a run due at 14:00 in New York, and then vary one thing.
 */
#include "schedule/decision.h"

#include <gtest/gtest.h>

#include <ostream>

#include "region/renderings.h"
#include "util/iso8601.h"

namespace quillon {

// Found by GoogleTest through argument-dependent lookup, so it has to stand in the namespace of
// BackupDecision itself and not in the unnamed one below. The fixed en_US and UTC keep failure
// messages the same on every machine.
void PrintTo(const BackupDecision& decision, std::ostream* out) {
  // as gives a null pointer when the decision is another case, which lets the chain try one case
  // after the other.
  if (const auto* notDue = decision.as<BackupDecision::NotDue>()) {
    *out << "notDue(" << (notDue->next ? *iso8601Text(*notDue->next) : "none") << ")";
  } else if (const auto* wait = decision.as<BackupDecision::Wait>()) {
    *out << "wait(" << wait->reason.summary(Renderings(Region{"en_US", "UTC"})) << ")";
  } else {
    *out << (decision.as<BackupDecision::Off>() ? "off" : "start");
  }
}

namespace {

// The texts carry their own offset, so each names one instant whatever zone the calendar uses.
Instant at(const char* text) { return parseIso8601(text).value(); }

const Instant kReference = at("2026-01-05T10:00:00-05:00");  // with 4 hours: due at 14:00
// On power, idle for an hour, no backup running and the destination ready: with these, only the
// schedule and the time decide.
const Conditions kReady{true, 3600, false, true};

class Decide : public ::testing::Test {
 protected:
  Calendar newYork = *Calendar::forZone("America/New_York");
  // Gives each test a schedule of its own to change, with the default interval of four hours and
  // no optional condition.
  static BackupSchedule enabled() {
    BackupSchedule schedule;
    schedule.isEnabled = true;
    return schedule;
  }
};

// The second call is about eleven and a half days past the reference with every condition failing,
// and still gives neither a wait nor a run.
TEST_F(Decide, DisabledIsOffWhateverElseHolds) {
  EXPECT_EQ(decide(BackupSchedule(), std::nullopt, kReference, kReady, newYork), BackupDecision::off());
  EXPECT_EQ(
      decide(BackupSchedule(), kReference, kReference + 1e6,
             Conditions{.onPower = false, .idleSeconds = 0, .backupRunning = true, .destinationReady = false}, newYork),
      BackupDecision::off());
}

// At 13:59:59 the answer is "not due" although every condition fails, so conditions are looked at
// only once a run is due. The bound is inclusive: 14:00:00 itself starts.
TEST_F(Decide, IsNotDueBeforeTheNextRunAndDueExactlyAtIt) {
  EXPECT_EQ(
      decide(enabled(), kReference, at("2026-01-05T13:59:59-05:00"),
             Conditions{.onPower = false, .idleSeconds = 0, .backupRunning = true, .destinationReady = false}, newYork),
      BackupDecision::notDue(at("2026-01-05T14:00:00-05:00")));
  EXPECT_EQ(decide(enabled(), kReference, at("2026-01-05T14:00:00-05:00"), kReady, newYork), BackupDecision::start());
  // Without a reference there is nothing to count from, and the backup is due at once.
  EXPECT_EQ(decide(enabled(), std::nullopt, kReference, kReady, newYork), BackupDecision::start());

  // Calendar mode with no times has no next run, so notDue carries no instant however much time
  // passes.
  BackupSchedule noTimes = enabled();
  noTimes.mode = BackupSchedule::Mode::calendar;
  noTimes.times.clear();
  EXPECT_EQ(decide(noTimes, kReference, kReference + 1e6, kReady, newYork), BackupDecision::notDue(std::nullopt));
}

// St. John's set its clock back from 00:01 to 23:01 on 7 November 2010: at
// 23:01 the second time the quiet hours of 22:00 to 00:00 hold again, and a
// due backup waits for their end rather than starting inside them. A backup
// whose run lies beyond what a date can name is not due at all.
TEST_F(Decide, WaitsInQuietHoursAfterAClockSetBackAndNeverForARunNoDateNames) {
  BackupSchedule quiet = enabled();
  quiet.hasQuietHours = true;
  quiet.quietStart = {22, 0};
  quiet.quietEnd = {0, 0};
  // The run was due at 16:00Z. 02:31Z is the moment of the change, when the clock shows 23:01 on
  // the 6th again. Midnight of the 7th already came at 02:30Z, and a repeated time counts at its
  // first occurrence, so the next 00:00 to come is that of the 8th.
  EXPECT_EQ(decide(quiet, at("2010-11-06T12:00:00Z"), at("2010-11-07T02:31:00Z"), kReady,
                   *Calendar::forZone("America/St_Johns")),
            BackupDecision::wait(WaitReason::quietHours(at("2010-11-08T00:00:00-03:30"))));

  BackupSchedule absurd = enabled();
  absurd.intervalHours = INT64_MAX;
  EXPECT_EQ(decide(absurd, kReference, kReference + 1e6, kReady, newYork), BackupDecision::notDue(std::nullopt));
}

// The rows remove one obstacle after another, so each shows the next reason in the order.
TEST_F(Decide, ReportsOnlyTheFirstReasonInOrder) {
  BackupSchedule all = enabled();
  all.hasQuietHours = true;
  // The end is earlier than the start, so the quiet hours run across midnight: 23:30 lies inside
  // them and they end at 07:00 the next day.
  all.quietStart = {22, 0};
  all.quietEnd = {7, 0};
  all.requiresPower = true;
  // The default of 10 idle minutes applies, that is 600 seconds: 599.9 is too short, while exactly
  // 600 is enough.
  all.waitsForIdle = true;
  // Both instants are past the run due at 14:00; only the night one lies in the quiet hours.
  const Instant day = at("2026-01-05T15:00:00-05:00");
  const Instant night = at("2026-01-05T23:30:00-05:00");
  const struct {
    const char* name;
    Instant now;
    Conditions conditions;
    BackupDecision expected;
  } cases[] = {
      {"quiet hours before everything", night,
       Conditions{.onPower = false, .idleSeconds = 0, .backupRunning = true, .destinationReady = false},
       BackupDecision::wait(WaitReason::quietHours(at("2026-01-06T07:00:00-05:00")))},
      {"power before idle", day,
       Conditions{.onPower = false, .idleSeconds = 0, .backupRunning = true, .destinationReady = false},
       BackupDecision::wait(WaitReason::onBattery())},
      {"idle before a running backup", day,
       Conditions{.onPower = true, .idleSeconds = 599.9, .backupRunning = true, .destinationReady = false},
       BackupDecision::wait(WaitReason::inUse())},
      {"exactly the idle threshold", day,
       Conditions{.onPower = true, .idleSeconds = 600, .backupRunning = true, .destinationReady = false},
       BackupDecision::wait(WaitReason::backupRunning())},
      {"running backup before the destination", day,
       Conditions{.onPower = true, .idleSeconds = 601, .backupRunning = true, .destinationReady = false},
       BackupDecision::wait(WaitReason::backupRunning())},
      {"destination last", day,
       Conditions{.onPower = true, .idleSeconds = 601, .backupRunning = false, .destinationReady = false},
       BackupDecision::wait(WaitReason::destinationMissing())},
      {"everything met", day,
       Conditions{.onPower = true, .idleSeconds = 601, .backupRunning = false, .destinationReady = true},
       BackupDecision::start()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decide(all, kReference, c.now, c.conditions, newYork), c.expected);
  }
}

TEST_F(Decide, ConditionsCountOnlyWhenTheScheduleAsksForThem) {
  // Power and idle time are ignored unless the schedule asks for them. A running backup and a
  // missing destination have no such switch, so these rows keep both out of the way.
  const Instant due = at("2026-01-05T15:00:00-05:00");
  EXPECT_EQ(
      decide(enabled(), kReference, due,
             Conditions{.onPower = false, .idleSeconds = 0, .backupRunning = false, .destinationReady = true}, newYork),
      BackupDecision::start());
  BackupSchedule idle = enabled();
  idle.waitsForIdle = true;
  // A threshold of zero or less is met by a machine in use this very second: 0 seconds reach 0,
  // and they also reach -5 * 60 = -300.
  idle.idleMinutes = 0;
  EXPECT_EQ(
      decide(idle, kReference, due,
             Conditions{.onPower = true, .idleSeconds = 0, .backupRunning = false, .destinationReady = true}, newYork),
      BackupDecision::start());
  idle.idleMinutes = -5;
  EXPECT_EQ(
      decide(idle, kReference, due,
             Conditions{.onPower = true, .idleSeconds = 0, .backupRunning = false, .destinationReady = true}, newYork),
      BackupDecision::start());
  // An idle requirement too large to count in seconds is never met.
  idle.idleMinutes = INT64_MAX;
  // INT64_MAX minutes times 60 does not fit in 64 bits. A product that wrapped round would be -60,
  // and any idle time would seem long enough.
  EXPECT_EQ(decide(idle, kReference, due,
                   Conditions{.onPower = true, .idleSeconds = 1e12, .backupRunning = false, .destinationReady = true},
                   newYork),
            BackupDecision::wait(WaitReason::inUse()));
  // Quiet hours that no clock shows never hold a backup back.
  BackupSchedule badQuiet = enabled();
  badQuiet.hasQuietHours = true;
  // With a start at 00:00, an end taken at face value would put 15:00 inside the quiet hours and
  // turn this start into a wait.
  badQuiet.quietStart = {0, 0};
  badQuiet.quietEnd = {INT64_MAX, 0};
  EXPECT_EQ(decide(badQuiet, kReference, due, kReady, newYork), BackupDecision::start());
}

// Two decisions of the same case still differ when their payloads do, be it another instant,
// another reason or an instant against none.
TEST(BackupDecision, EqualityComparesCaseAndPayload) {
  const Instant t = at("2026-01-05T10:00:00Z");
  EXPECT_EQ(BackupDecision::notDue(std::nullopt), BackupDecision::notDue(std::nullopt));
  EXPECT_NE(BackupDecision::notDue(std::nullopt), BackupDecision::notDue(t));
  EXPECT_NE(BackupDecision::notDue(t), BackupDecision::notDue(t + 1));
  EXPECT_NE(BackupDecision::wait(WaitReason::inUse()), BackupDecision::wait(WaitReason::onBattery()));
  EXPECT_NE(BackupDecision::off(), BackupDecision::start());
  // Has to pass before the next line may follow the pointer. Each line uses it within the
  // statement that built the decision, as that temporary is gone afterwards.
  ASSERT_NE(BackupDecision::notDue(t).as<BackupDecision::NotDue>(), nullptr);
  EXPECT_EQ(BackupDecision::notDue(t).as<BackupDecision::NotDue>()->next, t);
}

}  // namespace
}  // namespace quillon
