/*
 * Tests the store against real files in a temporary folder: settings and state as whole JSON
 * documents, activity as a log with one JSON object a line, and the locks for ticks and edits.
 * Most tests either save through the store and compare the bytes on disk, or put bytes there
 * directly and check what the store loads from them. Others cover a store with no folder, a log
 * too large to read whole, and two processes that log while a third reads.
 */
#include "store/store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>

#include "support/temporary_folder.h"
#include "util/file_io.h"
#include "util/iso8601.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// A whole second, because stored dates lose their fraction and would otherwise not compare equal
// after loading.
const Instant kNoon = Instant::fromUnixSeconds(1797422400);  // 2026-12-16T12:00:00Z

// The store's folder and its parent don't exist at the start of a test, so the tests can tell
// which calls create them. The temporary folder must stay declared before the store, whose
// initializer uses its path.
class StoreTest : public ::testing::Test {
 protected:
  fs::path file(const char* name) const { return store.directory() / name; }
  // The placeholder makes a missing file show up as a failed comparison instead of an access to a
  // value that isn't there.
  std::string contents(const char* name) const { return readFile(file(name)).value_or("<unreadable>"); }
  // Bypasses the store, so a test can plant damaged content. The file is replaced, and the
  // temporary stream closes it before the call returns.
  void write(const char* name, std::string_view bytes) const {
    fs::create_directories(store.directory());
    std::ofstream(file(name), std::ios::binary) << bytes;
  }

  static std::vector<std::string> messages(const std::vector<ActivityEntry>& entries) {
    std::vector<std::string> result;
    for (const auto& entry : entries) result.push_back(entry.message);
    return result;
  }

  // A well-formed log line of the given message.
  static std::string line(const std::string& message) {
    return encodeCompact(*toJson(ActivityEntry(kNoon, ActivityEntry::Kind::backup, message))) + "\n";
  }

  testing::TemporaryFolder folder;
  Store store{folder.path() / "parent" / "Quillon"};
};

// Reading and clearing must have no side effects here: clearing a log that doesn't exist succeeds,
// and not even the parent folder appears.
TEST_F(StoreTest, AMissingFolderGivesDefaultsAndIsNotCreated) {
  EXPECT_EQ(store.loadSettings(), QuillonSettings());
  EXPECT_EQ(store.loadState(), AgentState());
  EXPECT_TRUE(store.activity(10).empty());
  EXPECT_TRUE(store.clearActivity());
  EXPECT_FALSE(fs::exists(folder.path() / "parent"));
}

TEST_F(StoreTest, SavingSettingsCreatesTheFoldersAndWritesThePlatformLayout) {
  ASSERT_TRUE(store.saveSettings(QuillonSettings()));
  // The text is compared byte for byte: keys in alphabetical order, a space on both sides of the
  // colon, members at their defaults written too, and no newline at the end.
  EXPECT_EQ(contents("settings.json"),
            "{\n"
            "  \"schedule\" : {\n"
            "    \"hasQuietHours\" : false,\n"
            "    \"idleMinutes\" : 10,\n"
            "    \"intervalHours\" : 4,\n"
            "    \"isEnabled\" : false,\n"
            "    \"mode\" : \"interval\",\n"
            "    \"quietEnd\" : {\n"
            "      \"hour\" : 17,\n"
            "      \"minute\" : 0\n"
            "    },\n"
            "    \"quietStart\" : {\n"
            "      \"hour\" : 9,\n"
            "      \"minute\" : 0\n"
            "    },\n"
            "    \"requiresPower\" : false,\n"
            "    \"times\" : [\n"
            "      {\n"
            "        \"hour\" : 12,\n"
            "        \"minute\" : 30\n"
            "      }\n"
            "    ],\n"
            "    \"waitsForIdle\" : false,\n"
            "    \"weekdays\" : [\n"
            "      1,\n"
            "      2,\n"
            "      3,\n"
            "      4,\n"
            "      5,\n"
            "      6,\n"
            "      7\n"
            "    ]\n"
            "  },\n"
            "  \"snapshots\" : {\n"
            "    \"isEnabled\" : false,\n"
            "    \"keepsFreeSpace\" : false,\n"
            "    \"limitsAge\" : true,\n"
            "    \"limitsCount\" : true,\n"
            "    \"maxAgeHours\" : 12,\n"
            "    \"maxCount\" : 3,\n"
            "    \"minFreeGB\" : 50\n"
            "  }\n"
            "}");
  QuillonSettings changed;
  changed.snapshots.isEnabled = true;
  changed.schedule.weekdays = {2, 6};
  ASSERT_TRUE(store.saveSettings(changed));
  EXPECT_EQ(store.loadSettings(), changed);
}

TEST_F(StoreTest, StateIsWrittenSortedWithWholeSecondsAndReadBack) {
  AgentState state;
  state.waiting = WaitReason::quietHours(kNoon + 7200);
  // The fraction is cut off, not rounded: 12:00:00.75 is written as 12:00:00, where rounding would
  // give 12:00:01. This is why the expected state below has its last check set back to noon.
  state.lastCheck = kNoon + 0.75;
  state.lastCleanup = kNoon - 60;
  state.lastAttempt = kNoon - 3600;
  store.save(state);
  EXPECT_EQ(contents("state.json"),
            "{\n"
            "  \"lastAttempt\" : \"2026-12-16T11:00:00Z\",\n"
            "  \"lastCheck\" : \"2026-12-16T12:00:00Z\",\n"
            "  \"lastCleanup\" : \"2026-12-16T11:59:00Z\",\n"
            "  \"waiting\" : {\n"
            "    \"quietHours\" : {\n"
            "      \"until\" : \"2026-12-16T14:00:00Z\"\n"
            "    }\n"
            "  }\n"
            "}");
  AgentState expected = state;
  expected.lastCheck = kNoon;
  EXPECT_EQ(store.loadState(), expected);
  store.save(AgentState());
  // Members without a value are left out, not written as null, so an empty state is an empty
  // object.
  EXPECT_EQ(contents("state.json"), "{}");
  EXPECT_EQ(fs::directory_iterator(store.directory())->path().filename(), "state.json");
}

TEST_F(StoreTest, AStateThatCannotBeWrittenLeavesTheOldFile) {
  AgentState state;
  state.lastCheck = kNoon;
  store.save(state);
  AgentState unwritable;
  // This instant lies millions of years past 9999, the last year the date form holds, so the save
  // has to fail before it touches the existing file.
  unwritable.lastCheck = Instant::fromUnixSeconds(1e15);
  store.save(unwritable);
  EXPECT_EQ(store.loadState(), state);
}

// An offset can move a date of the first or last year out of the years the
// form writes; such a file must not load, or no state could be saved again.
TEST_F(StoreTest, AStoredDateThatCouldNotBeWrittenBackLoadsAsDefaults) {
  // In UTC the first date is 23:00 on the last day of year 0, and the second is 00:30 on the first
  // day of year 10000.
  for (const char* date : {"0001-01-01T00:00:00+01:00", "9999-12-31T23:30:00-01:00"}) {
    SCOPED_TRACE(date);
    write("state.json", std::string("{\"lastAttempt\":\"") + date + "\"}");
    const AgentState loaded = store.loadState();
    EXPECT_EQ(loaded, AgentState());
    // The next save starts from what was loaded, as a caller that updates the state would. Had the
    // date been kept, this save would fail.
    AgentState next = loaded;
    next.lastCheck = kNoon;
    store.save(next);
    EXPECT_EQ(contents("state.json"), "{\n  \"lastCheck\" : \"2026-12-16T12:00:00Z\"\n}");
  }
}

TEST_F(StoreTest, AnInvalidFileLoadsAsDefaultsAndStaysAsItWas) {
  QuillonSettings withoutSnapshots;
  // A schedule that differs from the defaults reveals a partial load: without the snapshots member
  // the whole file must be refused, the enabled schedule included.
  withoutSnapshots.schedule.isEnabled = true;
  Json value = toJson(withoutSnapshots);
  value.erase("snapshots");
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"not JSON", "{\"schedule\":"},
      {"no snapshots member", encodePretty(value)},
      {"invalid UTF-8", "{\"x\":\"\xFF\"}"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("settings.json", c.bytes);
    write("state.json", c.bytes);
    EXPECT_EQ(store.loadSettings(), QuillonSettings());
    EXPECT_EQ(store.loadState(), AgentState());
    // Loading must not repair or replace the file, so its bytes are still there for someone to
    // look at.
    EXPECT_EQ(contents("settings.json"), c.bytes);
    EXPECT_EQ(contents("state.json"), c.bytes);
  }
}

TEST_F(StoreTest, ActivityComesBackNewestFirstUpToTheLimit) {
  store.log(ActivityEntry::Kind::backup, "a");
  store.log(ActivityEntry::Kind::cleanup, "b");
  store.log(ActivityEntry::Kind::error, "c");
  EXPECT_EQ(messages(store.activity(2)), (std::vector<std::string>{"c", "b"}));
  EXPECT_EQ(messages(store.activity(10)), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_TRUE(store.activity(0).empty());
  const auto newest = store.activity(1);
  ASSERT_EQ(newest.size(), 1u);
  EXPECT_EQ(newest[0].kind, ActivityEntry::Kind::error);
  // The store stamps the entry with the current time, so the test can only ask for a date within
  // five seconds of now.
  EXPECT_LE(std::abs(newest[0].date - Instant::now()), 5);
}

TEST_F(StoreTest, EachEntryIsOneCompactLine) {
  store.log(ActivityEntry::Kind::error, "Couldn't delete /x:\nbusy");
  const auto entries = store.activity(1);
  ASSERT_EQ(entries.size(), 1u);
  const auto date = *iso8601Text(entries[0].date);
  // In the raw strings \/ and \n are two characters each: the slash is escaped, and so is the line
  // break in the message, which would otherwise split the entry. Only the last "\n" is a real line
  // end.
  EXPECT_EQ(contents("activity.jsonl"), R"({"date":")" + date + R"(","id":")" + entries[0].id.text() +
                                            R"(","kind":"error","message":"Couldn't delete \/x:\nbusy"})" + "\n");
}

// The limit applies to lines, not to readable entries. With a, b and a damaged line under a limit
// of 2, the two newest lines are the damaged one and b, so only b comes back. Empty lines take no
// place in the count, but a line of spaces does.
TEST_F(StoreTest, DamagedLinesCountAndAreSkippedButBlankLinesDoNot) {
  const struct {
    const char* name;
    std::string log;
    std::size_t limit;
    std::vector<std::string> messages;
  } cases[] = {
      {"newest line damaged", line("a") + line("b") + "{\"id\":", 2, {"b"}},
      {"newest line cut short", line("a") + line("b") + line("c").substr(0, 30), 2, {"b"}},
      {"blank lines", line("a") + "\n\n" + line("b") + "\n\n\n", 2, {"b", "a"}},
      {"a line of spaces", line("a") + "   \n" + line("b"), 2, {"b"}},
      {"invalid UTF-8 in an old line", line("a") + "{\"m\":\"\xC3\x28\"}\n" + line("b") + line("c"), 10, {"c", "b", "a"}},
      {"invalid UTF-8 in the newest line", line("a") + line("b") + "\xFF\n", 2, {"b"}},
      {"unknown kind", line("a") + R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2026-12-16T12:00:00Z",)"
                                   R"("kind":"Backup","message":"x"})" "\n",
       5, {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("activity.jsonl", c.log);
    EXPECT_EQ(messages(store.activity(c.limit)), c.messages);
  }
}

TEST_F(StoreTest, ClearingRemovesOnlyTheLog) {
  ASSERT_TRUE(store.clearActivity());
  store.save(AgentState());
  store.log(ActivityEntry::Kind::backup, "old");
  ASSERT_TRUE(store.clearActivity());
  EXPECT_TRUE(store.activity(5).empty());
  EXPECT_TRUE(fs::exists(file("state.json")));
  store.log(ActivityEntry::Kind::backup, "new");
  EXPECT_EQ(messages(store.activity(5)), std::vector<std::string>{"new"});
  const std::string log = contents("activity.jsonl");
  // A single line end shows that the log started afresh, and that the old entry is gone from the
  // file, not just hidden from the reader.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

TEST(UnboundStore, NeverTouchesTheWorkingDirectory) {
  const testing::TemporaryFolder folder;
  const fs::path previous = fs::current_path();
  // File names joined to an empty path would be relative and land in the working directory, so
  // that is moved to an empty folder where any stray file would show.
  fs::current_path(folder.path());
  const Store store{fs::path()};
  AgentState state;
  state.lastCheck = kNoon;
  store.save(state);
  EXPECT_FALSE(store.saveSettings(QuillonSettings()));
  store.log(ActivityEntry::Kind::backup, "x");
  EXPECT_EQ(store.loadState(), AgentState());
  EXPECT_TRUE(store.activity(1).empty());
  EXPECT_FALSE(store.clearActivity());
  EXPECT_FALSE(store.lockTicks(std::chrono::milliseconds(0)));
  EXPECT_FALSE(store.lockEdits(std::chrono::milliseconds(0)));
  // The process shares one working directory with the tests that follow, and the temporary folder
  // is about to go away. The checks above are all nonfatal, so this line is reached even when one
  // fails.
  fs::current_path(previous);
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

// A tick and an edit take separate turns, so an edit never waits for a
// tick's tool calls; each turn excludes its own kind. Taking a turn creates
// the folder and the lock file, which stays.
TEST_F(StoreTest, TicksAndEditsTakeSeparateTurns) {
  constexpr std::chrono::milliseconds kNoWait{0};
  auto tick = store.lockTicks(kNoWait);
  // The result has two layers: the outer one fails when the lock can't be used at all, and the
  // inner one is empty when someone else holds the turn.
  ASSERT_TRUE(tick && *tick);
  auto edit = store.lockEdits(kNoWait);
  ASSERT_TRUE(edit && *edit);
  EXPECT_FALSE(store.lockTicks(kNoWait).value().has_value());
  EXPECT_FALSE(store.lockEdits(kNoWait).value().has_value());
  tick->reset();
  // The lock taken here is a temporary and is released at the end of the statement. The next line
  // shows that ending the tick's turn left the edit's turn held.
  EXPECT_TRUE(store.lockTicks(kNoWait).value().has_value());
  EXPECT_FALSE(store.lockEdits(kNoWait).value().has_value());
  edit->reset();
  EXPECT_TRUE(store.lockEdits(kNoWait).value().has_value());
  EXPECT_TRUE(fs::is_regular_file(file("tick.lock")));
  EXPECT_TRUE(fs::is_regular_file(file("edit.lock")));
}

// The log is never trimmed, so reading it must not depend on its length. A
// sparse file with a terabyte hole before the real lines would exhaust
// memory (or time) for any reader that starts at the beginning.
TEST_F(StoreTest, ReadingTheNewestEntriesDoesNotReadTheWholeLog) {
  fs::create_directories(store.directory());
  const int fd = ::open(file("activity.jsonl").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // The shift is done in off_t because 1 << 40 would overflow an int. Extending the file this way
  // leaves a hole that reads as zeros.
  ASSERT_EQ(::ftruncate(fd, off_t{1} << 40), 0);
  ::close(fd);
  // The leading line break ends the run of zeros, so that the entry a begins on a line of its own.
  // Append mode is needed, as opening the stream without it would cut the file to nothing.
  std::ofstream(file("activity.jsonl"), std::ios::app) << "\n" << line("a") << line("b");
  EXPECT_EQ(messages(store.activity(2)), (std::vector<std::string>{"b", "a"}));
}

// The agent and the companion application log from separate processes
// without any locking: every line of each must arrive whole. A reader at the
// same time never gets an entry that was not written, and misses at most the
// newest line, the one that may be still half written.
TEST_F(StoreTest, ConcurrentWritersLoseNoLineAndAReaderSeesOnlyWholeEntries) {
  constexpr int kLinesEach = 3000;
  const auto writer = [&](const char* name) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (int i = 0; i < kLinesEach; ++i) store.log(ActivityEntry::Kind::backup, std::string(name) + std::to_string(i));
      ::_exit(0);
    }
    return pid;
  };
  const pid_t first = writer("first ");
  const pid_t second = writer("second ");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);

  // Newest first, so each writer's numbers come in falling order.
  const auto checkEntries = [](const std::vector<ActivityEntry>& entries, int startingBelow) {
    // The bound is exclusive, so 3000 admits 2999 as the newest number. Gaps are allowed because a
    // read may start anywhere, but a repeated or rising number fails.
    std::map<std::string, int> below{{"first ", startingBelow}, {"second ", startingBelow}};
    for (const auto& entry : entries) {
      const auto space = entry.message.find(' ');
      const std::string name = entry.message.substr(0, space + 1);
      // Must come before the lookups below, since operator[] would add an unknown name with a
      // bound of 0.
      ASSERT_TRUE(below.contains(name)) << entry.message;
      const int number = std::stoi(entry.message.substr(space + 1));
      ASSERT_LT(number, below[name]) << entry.message;
      below[name] = number;
    }
  };

  const std::size_t limits[] = {1, 7, 100, 1000};
  std::size_t mostSeen = 0;
  int reads = 0;
  int shortReads = 0;
  for (int running = 2; running > 0; ++reads) {
    const std::size_t limit = limits[reads % 4];
    const auto entries = store.activity(limit);
    checkEntries(entries, kLinesEach);
    // A fatal assertion inside the lambda returns only from the lambda, so the loop has to ask
    // whether one failed.
    if (::testing::Test::HasFatalFailure()) break;
    // Every line that an earlier read found is still there: only the newest
    // one, if it is being written right now, may be skipped.
    const std::size_t expected = std::min(limit, mostSeen);
    // With 500 entries seen before and a limit of 100, at least 99 must come back. The 1 is added
    // on the left because the sizes are unsigned and subtracting it from an expected 0 would wrap
    // around.
    ASSERT_GE(entries.size() + 1, expected);
    if (entries.size() < expected) ++shortReads;
    mostSeen = std::max(mostSeen, entries.size());
    for (const pid_t pid : {first, second}) {
      int status = 0;
      // WNOHANG gives 0 while the child runs, and a child already collected gives -1, so each one
      // lowers the count just once.
      if (::waitpid(pid, &status, WNOHANG) != pid) continue;
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      --running;
    }
  }
  std::printf("[ figures  ] %d reads while writing, %d missed a line being written\n", reads, shortReads);

  // The limit of 9000 is above the 6000 lines written, so surplus entries would be seen as well as
  // lost ones.
  const auto entries = store.activity(3 * kLinesEach);
  ASSERT_EQ(entries.size(), 2u * kLinesEach);
  // Each writer's lines are all there, and in its own order.
  std::map<std::string, int> next{{"first ", kLinesEach - 1}, {"second ", kLinesEach - 1}};
  for (const auto& entry : entries) {
    const auto space = entry.message.find(' ');
    const std::string name = entry.message.substr(0, space + 1);
    ASSERT_TRUE(next.contains(name)) << entry.message;
    // Here the numbers must fall by exactly one, from 2999 on. Together with the total of 6000,
    // this proves that each writer's lines are complete down to 0.
    ASSERT_EQ(entry.message, name + std::to_string(next[name]--));
  }
}

}  // namespace
}  // namespace quillon
