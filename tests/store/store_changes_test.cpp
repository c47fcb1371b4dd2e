// The changes that people and programs make to the store: each one's
// refusals and errors, and many of them at once in several processes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "agent/agent.h"
#include "agent/fake_outside.h"
#include "region/renderings.h"
#include "store/managed_settings.h"
#include "store/store.h"
#include "support/store_files.h"
#include "support/temporary_folder.h"
#include "util/file_io.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// A clock has a fraction of a second; the files keep whole seconds.
const Instant kNow = Instant::fromUnixSeconds(1797422400.75);  // 2026-12-16T12:00:00.75Z
// What kNow becomes once it has been through a file: the fraction is dropped, not rounded up to
// the next second.
const Instant kWholeNow = Instant::fromUnixSeconds(1797422400);

// The region and time zone are fixed so that the expected messages do not depend on the machine.
// Two hours after kNow reads as 2:00 PM.
const Renderings& american() {
  static const Renderings renderings(Region{"en_US", "UTC"});
  return renderings;
}

// The members are initialized in the order they are declared, each from the one before it, and the
// temporary folder is destroyed last. The Quillon folder itself is not made here, so a test that
// puts something straight into it creates it first.
class StoreChanges : public ::testing::Test {
 protected:
  testing::TemporaryFolder folder;
  fs::path directory = folder.path() / "Quillon";
  // The short wait keeps a test from hanging for long when the lock is held by another.
  Store store{directory, std::chrono::milliseconds(50)};

  std::vector<std::string> messages() const {
    std::vector<std::string> result;
    // The store lists the newest entry first; inserting each at the front turns the list round, so
    // tests compare messages from oldest to newest.
    for (const ActivityEntry& entry : store.activity(10000)) result.insert(result.begin(), entry.message);
    return result;
  }
  // A missing file gives a marker text, which keeps it apart from an empty one.
  std::string contents(const char* name) const { return readFile(directory / name).value_or("<none>"); }
};

// Each kind of change, as one call that says whether it was saved.
struct Change {
  const char* name;
  std::function<Expected<void>(const Store&)> run;
};

// Drops the value and keeps the error, so that calls with different results fit the one signature
// that Change holds.
template <typename T>
Expected<void> done(const Expected<T>& result) {
  if (!result) return std::unexpected(result.error());
  return {};
}

// A change added to this list is run against every obstacle below, and against a store without a
// folder.
const std::vector<Change>& everyChange() {
  static const std::vector<Change> changes{
      {"change settings",
       [](const Store& s) {
         return done(s.changeSettings({{"snapshots.maxCount", "7"}}));
       }},
      {"save settings", [](const Store& s) { return s.saveSettings(QuillonSettings()); }},
      {"pause", [](const Store& s) { return done(s.pause(kNow, kNow + 7200, american())); }},
      {"resume", [](const Store& s) { return done(s.resume(kNow)); }},
      {"clear the log", [](const Store& s) { return s.clearActivity(); }},
      {"append", [](const Store& s) { return s.append(ActivityEntry::Kind::backup, "Zürich"); }},
  };
  return changes;
}

// Both ends of the pause lose the .75 of a second, and the value returned is the one a later read
// gives. That matters to endPause, which is handed a pause that was read and must find the same
// one in the file.
TEST_F(StoreChanges, APauseUnderAClockWithAFractionIsSavedAsTheFileHoldsIt) {
  const auto paused = store.pause(kNow, kNow + 7200, american());
  ASSERT_TRUE(paused) << paused.error().description;
  EXPECT_EQ(*paused, (BackupPause{kWholeNow, kWholeNow + 7200}));
  EXPECT_EQ(store.loadPause(), *paused);
  // A second pause replaces the first without a resume between them; no end time means until
  // resumed.
  const auto forever = store.pause(kNow, std::nullopt, american());
  ASSERT_TRUE(forever) << forever.error().description;
  EXPECT_EQ(*forever, (BackupPause{kWholeNow, std::nullopt}));
  // The character before PM is U+202F, a narrow no-break space, so a plain space here would not
  // match.
  EXPECT_EQ(messages(), (std::vector<std::string>{"Paused backups until 12/16/2026, 2:00\u202FPM",
                                                  "Paused backups until resumed"}));
}

TEST_F(StoreChanges, ResumeEndsAPauseThatHoldsAndRemovesOneThatIsOverQuietly) {
  // With no pause to end, the call succeeds with false: success and whether a pause was ended are
  // separate answers.
  const auto none = store.resume(kNow);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  EXPECT_FALSE(fs::exists(directory / "pause.json"));

  // This pause ended a minute before kNow. Its file goes, yet the answer is false because no
  // backup was being held back any more.
  testing::putPause(store, BackupPause{kNow - 7200, kNow - 60});
  const auto over = store.resume(kNow);
  ASSERT_TRUE(over);
  EXPECT_FALSE(*over);
  EXPECT_FALSE(fs::exists(directory / "pause.json"));

  ASSERT_TRUE(store.pause(kNow, std::nullopt, american()));
  const auto resumed = store.resume(kNow + 60);
  ASSERT_TRUE(resumed);
  EXPECT_TRUE(*resumed);
  EXPECT_FALSE(store.loadPause());
  // The whole log is compared, so this also shows that the two earlier calls to resume wrote no
  // entry.
  EXPECT_EQ(messages(), (std::vector<std::string>{"Paused backups until resumed", "Resumed backups"}));
}

// Between a process reading an expired pause and removing it, a person may have set a new one. The
// pause that was read is therefore passed along, and the file is removed only if it still holds
// that pause.
TEST_F(StoreChanges, TheEndOfAPauseRemovesOnlyThePauseThatWasRead) {
  const BackupPause expired{kWholeNow - 7200, kWholeNow - 60};
  testing::putPause(store, expired);
  const auto newer = store.pause(kNow, kNow + 7200, american());
  ASSERT_TRUE(newer);
  const auto kept = store.endPause(expired);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(*kept);
  EXPECT_EQ(store.loadPause(), *newer);

  // The newer pause has two hours left and is ended all the same: the call takes no time and goes
  // only by whether the pause matches the file.
  const auto ended = store.endPause(*newer);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(*ended);
  EXPECT_FALSE(fs::exists(directory / "pause.json"));
  EXPECT_EQ(messages().back(), Store::pauseEndedMessage);
}

// Each change is applied to what the file holds at that moment, so the schedule enabled by the
// first call is still enabled after the second.
TEST_F(StoreChanges, ChangingSettingsKeepsWhatOthersSavedAndRefusesAnUnreadableFile) {
  ASSERT_TRUE(store.changeSettings({{"schedule.isEnabled", "true"}}));
  const auto changed = store.changeSettings({{"snapshots.maxCount", "5"}});
  ASSERT_TRUE(changed) << changed.error().description;
  EXPECT_TRUE(changed->schedule.isEnabled);
  EXPECT_EQ(changed->snapshots.maxCount, 5);
  EXPECT_EQ(store.loadSettings(), *changed);

  const auto refused = store.changeSettings({{"snapshots.maxCount", "none"}});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().description.ends_with("\nNothing was changed.")) << refused.error().description;
  EXPECT_EQ(store.loadSettings(), *changed);

  // JSON cut off in the middle. Writing defaults over it would lose whatever the person had, so
  // the change is refused and the file keeps its exact text.
  folder.write("Quillon/settings.json", "{\"schedule\": ");
  const auto unreadable = store.changeSettings({{"snapshots.maxCount", "6"}});
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(unreadable.error().description.starts_with((directory / "settings.json").string() +
                                                         " can't be read, so nothing was changed: "))
      << unreadable.error().description;
  EXPECT_EQ(contents("settings.json"), "{\"schedule\": ");
}

// A store whose organization forces the interval and the count limit.
class ManagedStoreChanges : public StoreChanges {
 protected:
  // Works on the same folder as the inherited store, which has no forced values. Tests use that
  // one to write and read the person's own settings, and this one to see them with 24 hours and 5
  // snapshots forced.
  Store managed{directory, std::chrono::milliseconds(50),
                [] { return parseManagedSettings(R"({"schedule.intervalHours": 24, "snapshots.maxCount": 5})"); }};
};

TEST_F(ManagedStoreChanges, TheForcedValuesHoldOverThePersonsWhoseFileKeepsItsOwn) {
  ASSERT_TRUE(managed.changeSettings({{"schedule.isEnabled", "true"}}));
  // Written through the store without forced values, as the other would refuse both keys.
  ASSERT_TRUE(store.changeSettings({{"schedule.intervalHours", "3"}, {"snapshots.maxCount", "40"}}));

  // The settings in force are the person's with the forced values laid over them: 24 hides 3, and
  // 5 hides 40.
  const QuillonSettings inForce = managed.loadSettings();
  EXPECT_TRUE(inForce.schedule.isEnabled);
  EXPECT_EQ(inForce.schedule.intervalHours, 24);
  EXPECT_EQ(inForce.snapshots.maxCount, 5);
  EXPECT_EQ(managed.loadOwnSettings().schedule.intervalHours, 3);
  EXPECT_EQ(managed.loadOwnSettings().snapshots.maxCount, 40);

  // Another change, and a whole save of what was loaded, keep the person's
  // own values in the file under the forced ones.
  const auto changed = managed.changeSettings({{"snapshots.maxAgeHours", "48"}});
  ASSERT_TRUE(changed) << changed.error().description;
  // The result of a change is the settings in force, not the person's own from the file.
  EXPECT_EQ(changed->schedule.intervalHours, 24);
  // The loaded settings carry the forced 24 and 5. Saving them whole is accepted because they
  // match, but must not put them in place of the person's 3 and 40, or those would be lost once
  // the organization lifts its values.
  QuillonSettings edited = managed.loadSettings();
  edited.schedule.requiresPower = true;
  ASSERT_TRUE(managed.saveSettings(edited));
  const QuillonSettings own = store.loadSettings();
  EXPECT_EQ(own.schedule.intervalHours, 3);
  EXPECT_EQ(own.snapshots.maxCount, 40);
  EXPECT_EQ(own.snapshots.maxAgeHours, 48);
  EXPECT_TRUE(own.schedule.requiresPower);
}

TEST_F(ManagedStoreChanges, AChangeOfAManagedKeyIsRefusedAndNothingIsChanged) {
  ASSERT_TRUE(store.changeSettings({{"schedule.intervalHours", "3"}}));
  const std::string before = contents("settings.json");
  // Naming a managed key is refused even when the value equals the forced one, and the free key
  // beside it is not saved either. A whole save names no keys, so it is refused only for values
  // that differ from the forced ones, with one line for each.
  const struct {
    const char* name;
    std::function<Expected<void>(const Store&)> change;
    std::string refusal;
  } cases[] = {
      {"one managed key",
       [](const Store& s) {
         return done(s.changeSettings({{"schedule.intervalHours", "12"}}));
       },
       "schedule.intervalHours is set by your organization and can't be changed here\nNothing was changed."},
      {"a managed key beside a free one, to the forced value itself",
       [](const Store& s) {
         return done(s.changeSettings({{"schedule.isEnabled", "true"}, {"snapshots.maxCount", "5"}}));
       },
       "snapshots.maxCount is set by your organization and can't be changed here\nNothing was changed."},
      {"a whole save with other values at both managed keys",
       [](const Store& s) {
         QuillonSettings settings;
         settings.schedule.intervalHours = 12;
         settings.snapshots.maxCount = 9;
         return s.saveSettings(settings);
       },
       "schedule.intervalHours is set by your organization and can't be changed here\n"
       "snapshots.maxCount is set by your organization and can't be changed here\nNothing was changed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto refused = c.change(managed);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().description, c.refusal);
    EXPECT_EQ(contents("settings.json"), before);
  }
}

// Each change, against each thing in the way: what it says, and that the
// files stay as they were.
TEST_F(StoreChanges, EveryChangeSaysWhyItWasNotSavedAndChangesNothing) {
  struct Obstacle {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string said;  // a part of every refusal
  };
  // The second obstacle makes nothing in the folder, since a lock lasts only as long as its
  // holder; it is taken in the loop below.
  const std::vector<Obstacle> obstacles{
      {"a folder in place of the lock file", [](const fs::path& d) { fs::create_directories(d / "edit.lock"); },
       "edit.lock"},
      {"a lock file held by another", [](const fs::path&) {}, "is still being saved; nothing was changed"},
  };
  for (const Obstacle& obstacle : obstacles) {
    for (const Change& change : everyChange()) {
      SCOPED_TRACE(std::string(obstacle.name) + ": " + change.name);
      // Each pair of obstacle and change gets a folder of its own, so nothing left by one can
      // affect the next.
      const testing::TemporaryFolder own;
      const fs::path d = own.path() / "Quillon";
      const Store s(d, std::chrono::milliseconds(20));
      fs::create_directories(d);
      own.write("Quillon/activity.jsonl", "");
      // Gives resume something to remove, so that a removal in spite of the obstacle would be
      // seen. The empty log does the same for append.
      testing::putPause(s, BackupPause{kWholeNow, std::nullopt});
      obstacle.make(d);
      // The lock is held until the end of the loop body, and so through the change. Holder and
      // change are in one process, so the lock has to exclude a second taker there too. The choice
      // goes by the obstacle's name; whoever rewords that name must reword the prefix here.
      const auto held = std::string(obstacle.name).starts_with("a lock file held")
                            ? s.lockEdits(std::chrono::milliseconds(0))
                            : Expected<std::optional<FileLock>>();
      const auto pauseBefore = readFile(d / "pause.json");
      const auto result = change.run(s);
      ASSERT_FALSE(result);
      EXPECT_NE(result.error().description.find(obstacle.said), std::string::npos) << result.error().description;
      EXPECT_FALSE(fs::exists(d / "settings.json"));
      EXPECT_EQ(readFile(d / "pause.json"), pauseBefore);
      EXPECT_EQ(readFile(d / "activity.jsonl").value_or("<gone>"), "");
    }
  }
  // An empty path stands for a missing home folder; each change must say so before it tries to use
  // a file.
  for (const Change& change : everyChange()) {
    SCOPED_TRACE(std::string("no folder: ") + change.name);
    const auto result = change.run(Store(fs::path()));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description, "There is no home folder to keep Quillon's files in; nothing was changed");
  }
}

// What lies in a file's place, each refused with its reason.
TEST_F(StoreChanges, AFileThatCannotBeWrittenOrReadFailsTheChangeWithItsReason) {
  fs::create_directories(directory / "settings.json");
  const auto settings = store.saveSettings(QuillonSettings());
  ASSERT_FALSE(settings);
  EXPECT_NE(settings.error().description.find((directory / "settings.json").string()), std::string::npos);
  // Clears the place for the link made next under the same name.
  fs::remove(directory / "settings.json");

  // A link of the store's owner that leads to a folder is not written through.
  fs::create_directories(folder.path() / "elsewhere");
  fs::create_directory_symlink(folder.path() / "elsewhere", directory / "settings.json");
  const auto linked = store.changeSettings({{"snapshots.maxCount", "3"}});
  ASSERT_FALSE(linked);
  EXPECT_NE(linked.error().description.find("not a regular file"), std::string::npos) << linked.error().description;

  // An empty folder, which a plain remove would delete without complaint; the check below makes
  // sure that neither resume nor pause did so.
  fs::create_directories(directory / "pause.json");
  const auto resumed = store.resume(kNow);
  ASSERT_FALSE(resumed);
  EXPECT_NE(resumed.error().description.find("not a regular file"), std::string::npos) << resumed.error().description;
  EXPECT_FALSE(store.pause(kNow, std::nullopt, american()));
  EXPECT_TRUE(fs::is_directory(directory / "pause.json"));

  // The folder has something in it, so it can be neither removed as a file nor replaced by a
  // rename.
  fs::create_directories(directory / "activity.jsonl" / "inside");
  const auto appended = store.append(ActivityEntry::Kind::error, "x");
  ASSERT_FALSE(appended);
  EXPECT_NE(appended.error().description.find("activity.jsonl"), std::string::npos);
  const auto cleared = store.clearActivity();
  ASSERT_FALSE(cleared);
  EXPECT_NE(cleared.error().description.find("Couldn't clear the activity log"), std::string::npos);
}

// The log is appended to under the atomic writer's rule on links.
TEST_F(StoreChanges, AnEntryIsNotAppendedThroughALinkThatMayNotBeFollowed) {
  fs::create_directories(directory);
  // The folder that should hold the target does not exist yet, so the link dangles; following it
  // would mean creating files at a place the link chose.
  const fs::path target = folder.path() / "elsewhere" / "made.jsonl";
  fs::create_symlink(target, directory / "activity.jsonl");
  ASSERT_FALSE(store.append(ActivityEntry::Kind::backup, "through a dangling link"));
  // This call returns nothing, so what lies on the disk is the only evidence that it kept to the
  // same rule.
  store.log(ActivityEntry::Kind::backup, "through a dangling link");
  EXPECT_FALSE(fs::exists(folder.path() / "elsewhere"));

  // The writer's own link to a file is followed.
  fs::create_directories(target.parent_path());
  folder.write("elsewhere/made.jsonl", "");
  ASSERT_TRUE(store.append(ActivityEntry::Kind::backup, "through its own link"));
  // The entry went through the link into its target, and the link was not replaced by a new file.
  EXPECT_TRUE(fs::is_symlink(directory / "activity.jsonl"));
  EXPECT_EQ(messages(), std::vector<std::string>{"through its own link"});

  // Another user's link is not, as root made it.
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  // lchown changes the owner of the link itself; chown would follow it and change the target.
  ASSERT_EQ(::lchown((directory / "activity.jsonl").c_str(), 65534, 65534), 0);
  const auto refused = store.append(ActivityEntry::Kind::backup, "through another user's link");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().description.find("the link belongs to another user"), std::string::npos);
  store.log(ActivityEntry::Kind::backup, "through another user's link");
  EXPECT_EQ(readFile(target).value().find("another user"), std::string::npos);
}

// A lock file that root made for a user's folder serves the user afterwards.
TEST_F(StoreChanges, ALockFileThatRootMakesInAUsersFolderIsTheUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  fs::create_directories(directory);
  ASSERT_EQ(::chown(directory.c_str(), 65534, 65534), 0);
  // The outer value says that the lock file could be used, the inner one that the lock was free.
  // The lock is released at the end of the statement, but its file stays for the check below.
  ASSERT_TRUE(store.lockTicks(std::chrono::milliseconds(0)).value().has_value());
  struct stat status {};
  ASSERT_EQ(::stat((directory / "tick.lock").c_str(), &status), 0);
  // The file takes the owner of its folder, not of the process that made it; a file owned by root
  // could keep the user's own later runs from opening it.
  EXPECT_EQ(status.st_uid, 65534u);
}

// A lock file that no one can use is named with what to do.
TEST_F(StoreChanges, AnUnusableLockFileIsAProblemOfTheStore) {
  // A folder cannot be opened as a lock file. The problem has to come first in the list, with its
  // whole text, as it stops every check of the schedule.
  fs::create_directories(directory / "tick.lock");
  const auto problems = store.problems();
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems.front().description,
            "Couldn't open the lock file " + (directory / "tick.lock").string() +
                ": not a regular file, so no check of the schedule can run; remove it (with sudo when root made it), "
                "and it is made again as needed");
}

// Several processes at once: settings changed by key (each process its own
// key), a pause made and ended over and over, entries appended, and ticks
// beside them. Every change that a process was told was saved is there
// afterwards.
TEST_F(StoreChanges, ChangesInManyProcessesAtOnceLoseNothingThatWasReportedSaved) {
  constexpr int kRounds = 25;
  // Seven processes compete for the same locks. With the fixture's 50 milliseconds some would give
  // up, so this store waits far longer.
  const Store shared(directory, std::chrono::seconds(20));
  ASSERT_TRUE(shared.changeSettings({{"schedule.isEnabled", "true"}, {"schedule.intervalHours", "1"}}));
  const fs::path reports = folder.path() / "reports";
  fs::create_directories(reports);
  // Each child writes the last change it was told was saved.
  const auto report = [&](const std::string& who, const std::string& what) {
    FILE* out = std::fopen((reports / who).c_str(), "w");
    std::fputs(what.c_str(), out);
    std::fclose(out);
  };
  const std::vector<std::string> keys{"snapshots.maxCount", "snapshots.maxAgeHours", "schedule.idleMinutes"};
  std::vector<std::function<void()>> children;
  for (const std::string& key : keys) {
    children.push_back([&, key] {
      for (int round = 1; round <= kRounds; ++round) {
        // A change that fails is allowed here; it just leaves the earlier report standing. With
        // every round saved, the last value is 26.
        if (shared.changeSettings({{key, std::to_string(round + 1)}})) report(key, std::to_string(round + 1));
      }
    });
  }
  children.push_back([&] {
    for (int round = 1; round <= kRounds; ++round) {
      // Odd rounds pause and even rounds resume. Round 25 is the last, so when every change
      // succeeds a pause of 25 hours remains.
      if (round % 2 == 1) {
        if (shared.pause(kNow, kNow + 3600.0 * round, american())) report("pause", std::to_string(round));
      } else if (shared.resume(kNow)) {
        report("pause", "none");
      }
    }
  });
  children.push_back([&] {
    for (int round = 1; round <= kRounds; ++round) {
      // With this much patience, none may fail.
      if (!shared.append(ActivityEntry::Kind::backup, "entry " + std::to_string(round))) ::_exit(1);
    }
  });
  for (int ticker = 0; ticker < 2; ++ticker) {
    children.push_back([&] {
      testing::FakeOutside outside;
      // The ticks run half an hour after kNow, before the earliest pause ends at one hour. They
      // therefore find no expired pause to remove, and what remains at the end depends only on the
      // process that pauses and resumes.
      for (int round = 0; round < kRounds; ++round) (void)Agent::tick(kNow + 1800, shared, false, outside);
    });
  }
  std::vector<pid_t> pids;
  for (const auto& child : children) {
    const pid_t pid = ::fork();
    // The child must not return from here: it would go on with the test as a second parent, and
    // its fixture would delete the folder while others still use it. _exit leaves without running
    // destructors.
    if (pid == 0) {
      child();
      ::_exit(0);
    }
    pids.push_back(pid);
  }
  // Every child has to be finished before the files are read, or the comparison would be with a
  // moving state. A child killed by a signal fails here as well as one that exits with 1.
  for (const pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  // The marker for a missing report differs from the text "none" that a resume writes, so a
  // process that never succeeded cannot pass for one that resumed.
  const auto saved = [&](const std::string& who) { return readFile(reports / who).value_or("<none>"); };
  const QuillonSettings settings = shared.loadSettings();
  for (const std::string& key : keys) EXPECT_EQ(settingText(settings, key), saved(key)) << key;
  EXPECT_TRUE(settings.schedule.isEnabled);
  const auto pause = shared.loadPause();
  // Turns the end of the pause back into the round that set it: 25 times 3600 seconds after
  // kWholeNow gives 25. Every pause in this test has an end, so reading it is valid.
  EXPECT_EQ(pause ? std::to_string(static_cast<int>((*pause->until - kWholeNow) / 3600)) : "none", saved("pause"));
  std::vector<std::string> appended;
  // The log also holds what the other processes wrote, so only the numbered entries are picked
  // out. Compared as a list, they must all be there, once each and in the order they were
  // appended.
  for (const std::string& message : messages()) {
    if (message.starts_with("entry ")) appended.push_back(message);
  }
  std::vector<std::string> expected;
  for (int round = 1; round <= kRounds; ++round) expected.push_back("entry " + std::to_string(round));
  EXPECT_EQ(appended, expected);
}

}  // namespace
}  // namespace quillon
