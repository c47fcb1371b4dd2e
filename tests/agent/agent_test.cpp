#include "agent/agent.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "agent/fake_outside.h"
#include "support/scoped_environment.h"
#include "support/store_files.h"
#include "support/temporary_folder.h"
#include "util/iso8601.h"

namespace quillon {
namespace {

using testing::FakeOutside;

Instant at(const char* text) { return parseIso8601(text).value(); }

BackupStatus running() {
  BackupStatus status;
  status.running = true;
  return status;
}

class Tick : public ::testing::Test {
 protected:
  testing::TemporaryFolder folder;
  Store store{folder.path() / "Quillon"};
  FakeOutside outside;
  Instant now = at("2026-12-16T15:00:00-05:00");

  std::string tick(bool dryRun = false) { return Agent::tick(now, store, dryRun, outside); }

  void settings(bool schedule, bool snapshots) {
    QuillonSettings settings;
    settings.schedule.isEnabled = schedule;
    settings.snapshots.isEnabled = snapshots;
    settings.snapshots.limitsAge = false;
    EXPECT_TRUE(store.saveSettings(settings));
  }
  std::string file(const char* name) const {
    std::ifstream in(store.directory() / name, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> result;
    for (const ActivityEntry& entry : store.activity(100)) result.insert(result.begin(), entry.message);
    return result;
  }
};

TEST_F(Tick, WithNoFilesTheScheduleIsOffAndOnlyTheCheckIsSaved) {
  EXPECT_EQ(tick(), "Schedule is off");
  AgentState expected;
  expected.lastCheck = now;
  EXPECT_EQ(store.loadState(), expected);
  EXPECT_EQ(file("state.json"), "{\n  \"lastCheck\" : \"2026-12-16T20:00:00Z\"\n}");
  EXPECT_TRUE(messages().empty());
}

TEST_F(Tick, ReportsTheCleanupLineBeforeTheDecision) {
  settings(false, true);
  const struct {
    const char* name;
    Expected<BackupStatus> status;
    std::vector<LocalSnapshot> snapshots;
    const char* report;
    bool cleanedUp;
  } cases[] = {
      {"status unreadable",
       std::unexpected(Error{"tmutil exited with 1"}),
       {},
       "Cleanup skipped: the backup status couldn't be read\nSchedule is off",
       false},
      {"backup running", running(), {}, "Cleanup skipped while a backup runs\nSchedule is off", false},
      {"nothing to clean", BackupStatus{}, {}, "No snapshots to clean up\nSchedule is off", true},
      {"snapshots deleted",
       BackupStatus{},
       {*LocalSnapshot::fromStamp("2026-12-16-100000", Calendar::current()),
        *LocalSnapshot::fromStamp("2026-12-16-090000", Calendar::current()),
        *LocalSnapshot::fromStamp("2026-12-16-080000", Calendar::current()),
        *LocalSnapshot::fromStamp("2026-12-16-070000", Calendar::current())},
       "Deleted 1 local snapshot\nSchedule is off",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store.save(AgentState());
    outside.statusResult = c.status;
    outside.snapshotList = c.snapshots;
    EXPECT_EQ(tick(), c.report);
    EXPECT_EQ(store.loadState().lastCleanup, c.cleanedUp ? std::optional<Instant>(now) : std::nullopt);
  }
  // No line rendered a size or a time, so the user's region was never read.
  EXPECT_EQ(outside.regionReads, 0);
}

TEST_F(Tick, ADryRunReportsWhatItWouldDoAndChangesNothing) {
  settings(true, true);
  outside.snapshotList =
      std::vector<LocalSnapshot>{*LocalSnapshot::fromStamp("2026-12-16-100000", Calendar::current()),
                                 *LocalSnapshot::fromStamp("2026-12-16-090000", Calendar::current()),
                                 *LocalSnapshot::fromStamp("2026-12-16-080000", Calendar::current()),
                                 *LocalSnapshot::fromStamp("2026-12-16-070000", Calendar::current())};
  AgentState state;
  state.lastCheck = at("2026-12-01T00:00:00Z");
  store.save(state);
  const std::string before = file("state.json");

  EXPECT_EQ(tick(/*dryRun=*/true), "Would run: Deleted 1 local snapshot\nWould start a backup");
  EXPECT_TRUE(outside.commands.empty());
  EXPECT_EQ(file("state.json"), before);
  EXPECT_FALSE(std::filesystem::exists(store.directory() / "activity.jsonl"));

  outside.snapshotList = std::vector<LocalSnapshot>{};
  EXPECT_EQ(tick(true), "No snapshots to clean up\nWould start a backup");
}

TEST_F(Tick, StartsADueBackupAndRecordsTheAttempt) {
  settings(true, false);
  EXPECT_EQ(tick(), "Started a backup");
  EXPECT_EQ(outside.commands, (std::vector<std::string>{"startbackup"}));
  EXPECT_EQ(messages(), (std::vector<std::string>{"Started a scheduled backup"}));
  AgentState expected;
  expected.lastAttempt = now;
  expected.lastCheck = now;
  EXPECT_EQ(store.loadState(), expected);
}

TEST_F(Tick, AFailedStartIsLoggedReportedAndStillCountsAsAnAttempt) {
  settings(true, false);
  outside.startFailure = "Backup destination not available";
  EXPECT_EQ(tick(), "Backup failed to start: Backup destination not available");
  EXPECT_EQ(messages(), (std::vector<std::string>{"Couldn't start a backup: Backup destination not available"}));
  EXPECT_EQ(store.activity(1).front().kind, ActivityEntry::Kind::error);
  EXPECT_EQ(store.loadState().lastAttempt, now);
  // Counted from the failed attempt, the next run is four hours away.
  outside.startFailure.reset();
  now = now + 60;
  EXPECT_EQ(tick(), "Next backup 12/16/2026, 7:00\u202FPM");
}

TEST_F(Tick, APauseHoldsADueBackupKeepsTheCleanupAndEndsByItself) {
  settings(true, true);
  const auto snapshots = [] {
    std::vector<LocalSnapshot> list;
    for (const char* stamp : {"2026-12-16-100000", "2026-12-16-090000", "2026-12-16-080000", "2026-12-16-070000"}) {
      list.push_back(*LocalSnapshot::fromStamp(stamp, Calendar::current()));
    }
    return list;
  };
  AgentState waiting;
  waiting.waiting = WaitReason::onBattery();
  store.save(waiting);
  outside.snapshotList = snapshots();
  testing::putPause(store, BackupPause{now - 60, now + 3600});

  EXPECT_EQ(tick(), "Deleted 1 local snapshot\nBackups are paused until 12/16/2026, 4:00\u202FPM");
  EXPECT_EQ(outside.commands, (std::vector<std::string>{"delete 2026-12-16-070000"}));
  EXPECT_EQ(store.loadState().lastAttempt, std::nullopt);
  EXPECT_EQ(store.loadState().waiting, std::nullopt);

  // Run out, the pause still stands in a dry run, which changes nothing.
  now = now + 3600;
  outside.commands.clear();
  outside.snapshotList->pop_back();
  EXPECT_EQ(tick(/*dryRun=*/true), "No snapshots to clean up\nWould start a backup");
  EXPECT_TRUE(store.loadPause().has_value());

  // The next real tick removes it, logs its end and starts the backup.
  EXPECT_EQ(tick(), "No snapshots to clean up\nStarted a backup");
  EXPECT_FALSE(store.loadPause().has_value());
  EXPECT_EQ(messages(), (std::vector<std::string>{"Deleted 1 local snapshot", std::string(Agent::pauseEndedMessage),
                                                  "Started a scheduled backup"}));

  // A pause without an end holds until resumed; with the schedule off there
  // is nothing to hold.
  testing::putPause(store, BackupPause{now, std::nullopt});
  now = now + 86400;
  EXPECT_EQ(tick(), "No snapshots to clean up\nBackups are paused until resumed");
  settings(false, false);
  EXPECT_EQ(tick(), "Schedule is off");
  EXPECT_TRUE(store.loadPause().has_value());
}

// A person pauses again while a tick is between reading a pause that is
// over and removing it: the new pause stays, and no end is logged.
TEST_F(Tick, APauseSavedWhileTheTickEndsAnOldOneIsKept) {
  struct PausingMeanwhile : FakeOutside {
    const Store* store = nullptr;
    Instant at;
    std::optional<BackupPause> saved;
    void pauseFoundOver() override { saved = valueOrNothing(store->pause(at, at + 7200, renderings())); }
  };
  PausingMeanwhile meanwhile;
  meanwhile.store = &store;
  meanwhile.at = now;
  settings(true, false);
  testing::putPause(store, BackupPause{now - 7200, now - 60});

  EXPECT_EQ(Agent::tick(now, store, false, meanwhile), "Backups are paused until 12/16/2026, 5:00\u202FPM");
  ASSERT_TRUE(meanwhile.saved.has_value());
  EXPECT_EQ(store.loadPause(), meanwhile.saved);
  EXPECT_EQ(meanwhile.commands, std::vector<std::string>());
  EXPECT_EQ(messages(), std::vector<std::string>{"Paused backups until 12/16/2026, 5:00\u202FPM"});
}

// A tick that cannot take its turn could run beside another one: it does
// nothing at all, and says why.
TEST_F(Tick, ATickThatCannotTakeItsTurnDoesNothing) {
  settings(true, true);
  outside.snapshotList =
      std::vector<LocalSnapshot>{*LocalSnapshot::fromStamp("2026-12-01-100000", Calendar::current())};
  std::filesystem::create_directories(store.directory() / "tick.lock");
  const std::string report = tick();
  EXPECT_TRUE(report.starts_with(Agent::noTurnOpening)) << report;
  EXPECT_NE(report.find("tick.lock: Is a directory"), std::string::npos) << report;
  EXPECT_EQ(outside.commands, std::vector<std::string>());
  EXPECT_FALSE(std::filesystem::exists(store.directory() / "state.json"));
  EXPECT_EQ(messages(), std::vector<std::string>());
}

// A pause made while the clock was a year ahead used to hold for that year:
// its start lies after now, so it holds nothing, and it is neither removed
// nor logged as ended (the status names it until it is resumed). Once its
// start comes, it holds for as long as it says.
TEST_F(Tick, APauseThatStartsAfterNowHoldsNothingUntilItsStart) {
  settings(true, false);
  const Instant ahead = now + 365 * 86400.0 + 0.25;
  const BackupPause pause{ahead, ahead + 7200};
  testing::putPause(store, pause);

  EXPECT_EQ(tick(), "Started a backup");
  EXPECT_TRUE(store.loadPause().has_value());
  EXPECT_EQ(messages(), std::vector<std::string>{"Started a scheduled backup"});

  now = ahead + 3600;
  EXPECT_EQ(tick(), "Backups are paused until 12/16/2027, 5:00\u202FPM");
  now = ahead + 7200;
  EXPECT_EQ(tick(), "Started a backup");
  EXPECT_FALSE(store.loadPause().has_value());
}

TEST_F(Tick, WaitingIsSavedAndClearedByTheNextOtherDecision) {
  settings(true, false);
  outside.destinationList = std::vector<Destination>{};
  EXPECT_EQ(tick(), "Waiting for the backup disk to be connected");
  EXPECT_EQ(store.loadState().waiting, WaitReason::destinationMissing());
  outside.destinationList = std::unexpected(Error{"tmutil exited with 1"});
  EXPECT_EQ(tick(), "Waiting for the backup disk to be connected");
  outside.destinationList = std::vector<Destination>{{"a", "Disk", "Local", {}}, {"b", "NAS", "Network", {}}};
  EXPECT_EQ(tick(), "Started a backup");
  EXPECT_EQ(store.loadState().waiting, std::nullopt);
}

TEST_F(Tick, ConditionsComeFromTheMachine) {
  QuillonSettings settings;
  settings.schedule.isEnabled = true;
  settings.schedule.requiresPower = true;
  settings.schedule.waitsForIdle = true;
  EXPECT_TRUE(store.saveSettings(settings));
  outside.power = false;
  EXPECT_EQ(tick(), "Waiting for the Mac to be connected to power");
  outside.power = true;
  outside.idle = 599.5;
  EXPECT_EQ(tick(), "Waiting for the Mac to be idle");
  outside.idle = 600;
  outside.statusResult = running();
  EXPECT_EQ(tick(), "A backup is already running");
  outside.statusResult = std::unexpected(Error{"tmutil exited with 1"});
  EXPECT_EQ(tick(), "Started a backup");
}

// The probes have no side effect, so the tick asks one only when the
// decision reaches its check; the report and the state are those of a tick
// that asked every probe.
TEST_F(Tick, AsksThePowerAndIdleProbesOnlyWhenTheDecisionReachesThem) {
  const struct {
    const char* name;
    bool isEnabled;
    bool due;
    bool quiet;
    bool requiresPower;
    bool power;
    bool waitsForIdle;
    double idle;
    const char* report;
    int powerReads;
    int idleReads;
  } cases[] = {
      {"schedule off", false, true, false, true, true, true, 0, "Schedule is off", 0, 0},
      {"not due", true, false, false, true, true, true, 0, "Next backup 12/16/2026, 4:00\u202FPM", 0, 0},
      {"quiet hours", true, true, true, true, false, true, 0, "Waiting for quiet hours to end at 4:30\u202FPM", 0, 0},
      {"on battery", true, true, false, true, false, true, 0, "Waiting for the Mac to be connected to power", 1, 0},
      {"on power, in use", true, true, false, true, true, true, 599.5, "Waiting for the Mac to be idle", 1, 1},
      {"on power, idle", true, true, false, true, true, true, 600, "Started a backup", 1, 1},
      {"power not required", true, true, false, false, false, true, 600, "Started a backup", 0, 1},
      {"idle not awaited", true, true, false, true, true, false, 0, "Started a backup", 1, 0},
      {"neither required", true, true, false, false, false, false, 0, "Started a backup", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuillonSettings settings;
    settings.schedule.isEnabled = c.isEnabled;
    settings.schedule.requiresPower = c.requiresPower;
    settings.schedule.waitsForIdle = c.waitsForIdle;
    settings.schedule.hasQuietHours = c.quiet;
    settings.schedule.quietStart = {14, 0};
    settings.schedule.quietEnd = {16, 30};
    EXPECT_TRUE(store.saveSettings(settings));
    AgentState state;
    if (!c.due) state.lastAttempt = at("2026-12-16T12:00:00-05:00");
    store.save(state);
    outside = FakeOutside();
    outside.power = c.power;
    outside.idle = c.idle;
    outside.preferencesResult = std::unexpected(Error{"No preferences file"});
    EXPECT_EQ(tick(/*dryRun=*/false), c.report);
    EXPECT_EQ(outside.powerReads, c.powerReads);
    EXPECT_EQ(outside.idleReads, c.idleReads);
  }
}

TEST_F(Tick, CountsFromTheLaterOfTheLastAttemptAndTimeMachinesLastBackup) {
  settings(true, false);
  AgentState state;
  state.lastAttempt = at("2026-12-16T12:00:00-05:00");
  store.save(state);
  TimeMachinePreferences preferences;
  preferences.lastBackup = at("2026-12-16T13:30:00-05:00");
  outside.preferencesResult = preferences;
  EXPECT_EQ(tick(), "Next backup 12/16/2026, 5:30\u202FPM");
  preferences.lastBackup = at("2026-12-16T10:00:00-05:00");
  outside.preferencesResult = preferences;
  EXPECT_EQ(tick(), "Next backup 12/16/2026, 4:00\u202FPM");

  EXPECT_EQ(Agent::reference(AgentState(), std::nullopt, now), std::nullopt);
  EXPECT_EQ(Agent::reference(state, std::nullopt, now), state.lastAttempt);
  EXPECT_EQ(Agent::reference(AgentState(), preferences, now), preferences.lastBackup);
}

// A clock once set ahead leaves instants in the future behind it. Counting
// from one of them used to hold every backup back until that instant plus
// the interval, years perhaps, without a word.
TEST_F(Tick, AnInstantInTheFutureDoesNotCountAndTheAttemptItAllowsDoes) {
  settings(true, false);
  const Instant past = at("2026-12-16T13:30:00-05:00");
  const Instant future = at("2031-06-01T08:00:00-04:00");
  const struct {
    const char* name;
    std::optional<Instant> lastAttempt;
    std::optional<Instant> lastBackup;
    std::optional<Instant> reference;
  } cases[] = {
      {"a future attempt alone", future, std::nullopt, std::nullopt},
      {"a future Time Machine date alone", std::nullopt, future, std::nullopt},
      {"a future attempt beside a past Time Machine date", future, past, past},
      {"a future Time Machine date beside a past attempt", past, future, past},
      {"both in the future", future, future + 60, std::nullopt},
      {"both now", now, now, now},
      {"one second ahead", now + 1, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    now = at("2026-12-16T15:00:00-05:00");
    AgentState state;
    state.lastAttempt = c.lastAttempt;
    std::optional<TimeMachinePreferences> preferences;
    if (c.lastBackup) preferences.emplace().lastBackup = c.lastBackup;
    EXPECT_EQ(Agent::reference(state, preferences, now), c.reference);
    EXPECT_EQ(Agent::reference(state, preferences, future + 60), later(c.lastAttempt, c.lastBackup));

    if (c.reference) continue;
    // No reference: the due backup starts and its attempt counts from now
    // on, while the future instant stays where it was.
    store.save(state);
    if (preferences) {
      outside.preferencesResult = *preferences;
    } else {
      outside.preferencesResult = std::unexpected(Error{"No preferences file"});
    }
    EXPECT_EQ(tick(), "Started a backup");
    EXPECT_EQ(store.loadState().lastAttempt, now);
    now = now + 3600;
    EXPECT_EQ(tick(), "Next backup 12/16/2026, 7:00\u202FPM");
  }
}

TEST_F(Tick, AScheduleWithoutTimesHasNoNextBackupButIsStillChecked) {
  QuillonSettings settings;
  settings.schedule.isEnabled = true;
  settings.schedule.mode = BackupSchedule::Mode::calendar;
  settings.schedule.weekdays = {};
  EXPECT_TRUE(store.saveSettings(settings));
  AgentState state;
  state.lastAttempt = at("2026-12-16T12:00:00-05:00");
  store.save(state);
  EXPECT_EQ(tick(), "No backup times set");
  EXPECT_EQ(store.loadState().lastCheck, now);
}

TEST_F(Tick, QuietHoursAreSavedWithTheirEnd) {
  QuillonSettings settings;
  settings.schedule.isEnabled = true;
  settings.schedule.hasQuietHours = true;
  settings.schedule.quietStart = {14, 0};
  settings.schedule.quietEnd = {16, 30};
  EXPECT_TRUE(store.saveSettings(settings));
  EXPECT_EQ(tick(), "Waiting for quiet hours to end at 4:30\u202FPM");
  EXPECT_EQ(store.loadState().waiting, WaitReason::quietHours(at("2026-12-16T16:30:00-05:00")));
  EXPECT_NE(file("state.json").find("\"until\" : \"2026-12-16T21:30:00Z\""), std::string::npos);
}

// The launch service's tick and `quillon run` at once: a tick that begins
// while another is at its tool calls must do nothing. Acting would start a
// second backup and delete the same snapshots again, and of the two states
// the one saved last would wipe what the other recorded (here the second
// tick's attempt, under the first tick's wait). A dry run changes nothing,
// so it runs beside a tick as usual.
TEST_F(Tick, ATickWhileAnotherRunsDoesNothingSoNoUpdateIsLost) {
  settings(true, false);
  const struct {
    const char* name;
    bool dryRun;
    const char* report;
  } cases[] = {
      {"a tick", false, "Another check is running"},
      {"a dry run", true, "Would start a backup"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(store.directory() / "state.json");
    // The first tick finds no backup disk, so it waits; the second one would
    // find the disk and start a backup.
    struct Overlapped : FakeOutside {
      std::function<void()> meanwhile;
      Expected<BackupStatus> status() override {
        meanwhile();
        return FakeOutside::status();
      }
    } first;
    first.destinationList = std::vector<Destination>{};
    FakeOutside second;
    std::optional<std::string> secondReport;
    first.meanwhile = [&] { secondReport = Agent::tick(now + 60, store, c.dryRun, second); };

    EXPECT_EQ(Agent::tick(now, store, false, first), "Waiting for the backup disk to be connected");
    ASSERT_TRUE(secondReport);
    EXPECT_EQ(*secondReport, c.report);
    EXPECT_EQ(second.commands, std::vector<std::string>{});
    AgentState expected;
    expected.waiting = WaitReason::destinationMissing();
    expected.lastCheck = now;
    EXPECT_EQ(store.loadState(), expected);
    EXPECT_TRUE(messages().empty());
  }
  // Once the first tick has ended, the next one acts.
  FakeOutside next;
  EXPECT_EQ(Agent::tick(now + 120, store, false, next), "Started a backup");
  EXPECT_EQ(next.commands, std::vector<std::string>{"startbackup"});
}

// A tick that waits for its turn reads its instant only when the turn has
// come; one that gives up reads none and does nothing.
TEST_F(Tick, ATickThatGivesUpWaitingDoesNothing) {
  settings(true, false);
  const auto held = store.lockTicks(std::chrono::milliseconds(0));
  ASSERT_TRUE(held && *held);
  int clockReads = 0;
  const auto clock = [&] {
    ++clockReads;
    return now;
  };
  EXPECT_EQ(Agent::tickInTurn(store, false, std::chrono::milliseconds(20), clock, outside), std::nullopt);
  EXPECT_EQ(clockReads, 0);
  EXPECT_EQ(outside.statusReads, 0);
  EXPECT_FALSE(std::filesystem::exists(store.directory() / "state.json"));
}

// A calendar schedule of `count` weekdays and times, most of which never
// match.
void manyWeekdaysAndTimes(QuillonSettings& s, std::int64_t count) {
  s.schedule.mode = BackupSchedule::Mode::calendar;
  s.schedule.times.clear();
  s.schedule.weekdays.clear();
  for (std::int64_t i = 0; i < count; ++i) {
    s.schedule.weekdays.insert(i - count / 2);
    s.schedule.times.push_back({i % 24, i % 61});
  }
}

// Settings at the edges of what the file can hold: each tick ends with its
// report in good time, saves its check, and the next tick works as well.
TEST_F(Tick, HostileSettingsEndWithAReportAndLeaveTheNextTickWorking) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  using Change = std::function<void(QuillonSettings&)>;
  const struct {
    const char* name;
    Change change;
    const char* report;
    std::vector<std::string> commands;
  } cases[] = {
      {"longest interval",
       [](QuillonSettings& s) { s.schedule.intervalHours = max; },
       // Some 10^15 years away: no date names it, so there is no next run.
       "No snapshots to clean up\nNo backup times set",
       {}},
      {"most negative interval",
       [](QuillonSettings& s) { s.schedule.intervalHours = min; },
       "No snapshots to clean up\nStarted a backup",
       {"startbackup"}},
      {"negative idle minutes",
       [](QuillonSettings& s) {
         s.schedule.intervalHours = -1;
         s.schedule.waitsForIdle = true;
         s.schedule.idleMinutes = min;
       },
       "No snapshots to clean up\nStarted a backup",
       {"startbackup"}},
      {"idle minutes beyond any wait",
       [](QuillonSettings& s) {
         s.schedule.intervalHours = 0;
         s.schedule.waitsForIdle = true;
         s.schedule.idleMinutes = max;
       },
       "No snapshots to clean up\nWaiting for the Mac to be idle",
       {}},
      {"quiet hours no clock shows",
       [](QuillonSettings& s) {
         s.schedule.intervalHours = 0;
         s.schedule.hasQuietHours = true;
         s.schedule.quietStart = {min, max};
         s.schedule.quietEnd = {max, min};
       },
       "No snapshots to clean up\nStarted a backup",
       {"startbackup"}},
      {"times no clock shows",
       [](QuillonSettings& s) {
         s.schedule.mode = BackupSchedule::Mode::calendar;
         s.schedule.times = {{max, max}, {min, min}, {-1, 0}, {24, 0}, {0, 60}};
       },
       "No snapshots to clean up\nNo backup times set",
       {}},
      {"ten thousand weekdays and times",
       [](QuillonSettings& s) { manyWeekdaysAndTimes(s, 10'000); },
       "No snapshots to clean up\nStarted a backup",
       {"startbackup"}},
      {"most negative snapshot limits",
       [](QuillonSettings& s) {
         s.snapshots.maxCount = min;
         s.snapshots.maxAgeHours = min;
         s.snapshots.keepsFreeSpace = true;
         s.snapshots.minFreeGB = min;
       },
       "Deleted 2 local snapshots\nNext backup 12/16/2026, 6:07\u202FPM",
       {"delete 2026-12-16-140000", "delete 2026-12-16-130000"}},
      // A free-space goal beyond the disk is logged, never asked for.
      {"largest snapshot limits",
       [](QuillonSettings& s) {
         s.snapshots.maxCount = max;
         s.snapshots.maxAgeHours = max;
         s.snapshots.keepsFreeSpace = true;
         s.snapshots.minFreeGB = max;
       },
       "No snapshots to clean up\nNext backup 12/16/2026, 6:08\u202FPM",
       {}},
      // Some 7 MB of settings: past the store's read limit, so the defaults.
      {"a hundred thousand weekdays and times",
       [](QuillonSettings& s) { manyWeekdaysAndTimes(s, 100'000); },
       "Schedule is off",
       {}},
  };
  outside.snapshotList =
      std::vector<LocalSnapshot>{*LocalSnapshot::fromStamp("2026-12-16-140000", Calendar::current()),
                                 *LocalSnapshot::fromStamp("2026-12-16-130000", Calendar::current())};
  outside.disk = DiskSpace{"Macintosh HD", 500'000'000'000, 20'000'000'000, 0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuillonSettings settings;
    settings.schedule.isEnabled = true;
    settings.snapshots.isEnabled = true;
    settings.snapshots.limitsAge = true;
    c.change(settings);
    // Put in place as another program may leave it: the store's own
    // change refuses settings larger than it reads.
    testing::putSettings(store, settings);
    AgentState state;
    state.lastAttempt = now - 3600;
    store.save(state);
    outside.commands.clear();

    EXPECT_EQ(tick(), c.report);
    EXPECT_EQ(outside.commands, c.commands);
    EXPECT_EQ(store.loadState().lastCheck, now);
    now = now + 60;
    EXPECT_FALSE(tick(/*dryRun=*/true).empty());
  }
}

// A tick that finds the next backup at 4 PM in New York, in en_US with the
// system's zone, where the date is remembered.
class NextBackup : public Tick {
 protected:
  void SetUp() override {
#ifdef __APPLE__
    GTEST_SKIP() << "The Mac's formatters follow the user's settings, so nothing is remembered";
#endif
    settings(true, false);
    state.lastAttempt = at("2026-12-16T12:00:00-05:00");
    store.save(state);
    outside.where = Region{"en_US", ""};
  }

  const testing_support::ScopedEnvironment zone{"TZ", "America/New_York"};
  AgentState state;
};

// The common tick finds the same next run as the one before: its date is
// rendered once and read back from the cache folder after that, which is
// made when missing. A dry run reads the record but writes none. Nothing of
// it goes to the store's folder.
TEST_F(NextBackup, IsRememberedAcrossTicksInTheCacheFolder) {
  outside.cache = folder.path() / "cache" / "Quillon";
  const auto record = *outside.cache / "renderings.json";
  const auto remembered = [&record] {
    std::ifstream in(record, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
  };

  EXPECT_EQ(tick(true), "Next backup 12/16/2026, 4:00\u202FPM");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "cache"));
  EXPECT_EQ(tick(), "Next backup 12/16/2026, 4:00\u202FPM");
  ASSERT_TRUE(std::filesystem::exists(record));
  EXPECT_EQ(std::filesystem::status(*outside.cache).permissions(), std::filesystem::perms::owner_all);
  EXPECT_FALSE(std::filesystem::exists(store.directory() / "renderings.json"));

  // Under the same key the record answers, not the formatter.
  const std::string kept = remembered();
  const auto text = kept.find("4:00");
  ASSERT_NE(text, std::string::npos);
  std::ofstream(record, std::ios::binary) << std::string(kept).replace(text, 4, "4:01");
  EXPECT_EQ(tick(), "Next backup 12/16/2026, 4:01\u202FPM");
  EXPECT_EQ(tick(true), "Next backup 12/16/2026, 4:01\u202FPM");

  // A text that no formatter makes is never printed: the tick renders again.
  std::ofstream(record, std::ios::binary) << std::string(kept).replace(text, 4, "4:00\\nStarted a backup\\u001b[2J");
  EXPECT_EQ(tick(true), "Next backup 12/16/2026, 4:00\u202FPM");
  EXPECT_EQ(tick(), "Next backup 12/16/2026, 4:00\u202FPM");
  EXPECT_EQ(remembered(), kept);

  // A new next run is rendered again, and remembered in its place.
  state.lastAttempt = at("2026-12-16T12:30:00-05:00");
  store.save(state);
  EXPECT_EQ(tick(), "Next backup 12/16/2026, 4:30\u202FPM");
  EXPECT_NE(remembered().find("4:30"), std::string::npos);
}

// The cache saves time only: without a cache folder, or with one that
// cannot be made or written, the tick reports and saves the same.
TEST_F(NextBackup, IsReportedTheSameWithoutAUsableCacheFolder) {
  folder.write("not-a-folder", "");
  std::filesystem::create_directory(folder.path() / "read-only");
  std::filesystem::permissions(folder.path() / "read-only",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const struct {
    const char* name;
    std::optional<std::filesystem::path> cache;
  } cases[] = {
      {"no cache folder", std::nullopt},
      {"a file in the way", folder.path() / "not-a-folder" / "Quillon"},
      {"a read-only folder", folder.path() / "read-only"},
      {"below a read-only folder", folder.path() / "read-only" / "Quillon"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    outside.cache = c.cache;
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(tick(), "Next backup 12/16/2026, 4:00\u202FPM");
      EXPECT_EQ(store.loadState().lastCheck, now);
    }
  }
  std::filesystem::permissions(folder.path() / "read-only", std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace quillon
