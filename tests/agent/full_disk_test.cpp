// The store on a file system that is full, or read-only: a save that cannot
// be made leaves the previous file whole, a log line that does not fit is
// lost without spoiling the lines around it, and the agent's tick reports as
// usual. The file system is a 64 KiB tmpfs mounted for the test, which needs
// root; elsewhere the tests skip and say why.

#include <gtest/gtest.h>

#include <algorithm>

#include "store/store.h"
#include "support/agent_folder.h"
#include "support/small_file_system.h"
#include "util/file_io.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

const Instant kNoon = Instant::fromUnixSeconds(1797422400);  // 2026-12-16T12:00:00Z

AgentState checkedAt(Instant at) {
  AgentState state;
  state.lastCheck = at;
  return state;
}

std::vector<std::string> messages(const std::vector<ActivityEntry>& entries) {
  std::vector<std::string> result;
  for (const auto& entry : entries) result.push_back(entry.message);
  return result;
}

std::size_t temporaryFiles(const fs::path& folder) {
  std::size_t count = 0;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) count += entry.path().extension() == ".tmp";
  return count;
}

// The agent in a folder of its own, with its home folder (and with it the
// store) on the small file system; every tick is due and starts a backup.
class SmallDisk : public ::testing::Test, protected testing::AgentFolder {
 protected:
  void SetUp() override {
    if (disk.unavailable()) GTEST_SKIP() << *disk.unavailable();
    settings(true, false, 0);
  }

  void expectNormalTick() const {
    const testing::AgentRun result = run();
    EXPECT_EQ(result.out, "Started a backup\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
  // A due tick that cannot save the state cannot record its start, and so
  // makes none; it reports why and ends as usual.
  void expectTickHeldBack(const std::string& cause) const {
    const testing::AgentRun result = run();
    const std::string opening = "No backup started, since its start couldn't be recorded: Couldn't write ";
    EXPECT_EQ(result.out.rfind(opening, 0), 0u) << result.out;
    EXPECT_NE(result.out.find(cause + "\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
  std::size_t starts() const {
    const auto all = calls();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), "[startbackup][--auto]"));
  }
  testing::AgentRun quillon(const std::vector<std::string>& arguments) const {
    return testing::runProgram(QUILLON_E2E_COMPANION, arguments, folder.path(), environment);
  }

  testing::SmallFileSystem disk{folder.path() / "home", "64k"};
  Store direct{store};
};

TEST_F(SmallDisk, ASaveThatDoesNotFitLeavesThePreviousRecordWhole) {
  const AgentState old = checkedAt(kNoon);
  direct.save(old);
  const std::string before = readFile(store / "state.json").value();
  ASSERT_TRUE(disk.fill());

  direct.save(checkedAt(kNoon + 60));
  EXPECT_EQ(readFile(store / "state.json").value(), before);
  EXPECT_EQ(direct.loadState(), old);
  EXPECT_EQ(temporaryFiles(store), 0u);

  disk.makeRoom();
  const AgentState next = checkedAt(kNoon + 120);
  direct.save(next);
  EXPECT_EQ(direct.loadState(), next);
}

// A line that meets the end of the space is cut where the space ends. The
// next line, once there is room again, must not be glued to that fragment:
// it starts on a line of its own, so only the fragment is lost.
TEST_F(SmallDisk, ALineCutShortByAFullDiskSpoilsNoOtherLine) {
  for (const char* message : {"before 1", "before 2"}) direct.log(ActivityEntry::Kind::backup, message);
  ASSERT_TRUE(disk.fill());
  // Lines of one length that is no power of two: one of them straddles the
  // end of the log's last page, the only space left, and is cut there.
  for (int i = 100; i < 200; ++i) direct.log(ActivityEntry::Kind::backup, "full " + std::to_string(i));
  const std::string cut = readFile(store / "activity.jsonl").value();
  ASSERT_NE(cut.back(), '\n') << "no line was cut short; the test needs one";

  disk.makeRoom();
  direct.log(ActivityEntry::Kind::error, "after");
  const auto entries = direct.activity(1000);
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.front().message, "after");
  // Everything that fitted is there, in order; only the cut line is missing.
  const auto read = messages(entries);
  EXPECT_EQ(read.back(), "before 1");
  EXPECT_EQ(read[read.size() - 2], "before 2");
  const std::size_t fitted = static_cast<std::size_t>(std::count(cut.begin(), cut.end(), '\n'));
  EXPECT_EQ(entries.size(), fitted + 1);
}

TEST_F(SmallDisk, ATickOnAFullDiskReportsAsUsualAndKeepsThePreviousState) {
  expectNormalTick();
  // A state no tick of today writes, so that any change shows.
  direct.save(checkedAt(kNoon));
  const std::string state = readFile(store / "state.json").value();
  ASSERT_TRUE(disk.fill());

  expectTickHeldBack("No space left on device");
  expectTickHeldBack("No space left on device");
  EXPECT_EQ(readFile(store / "state.json").value(), state);
  EXPECT_EQ(temporaryFiles(store), 0u);

  disk.makeRoom();
  expectNormalTick();
  EXPECT_NE(readFile(store / "state.json").value(), state);
  const auto entries = direct.activity(100);
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries.front().message, "Started a scheduled backup");
  EXPECT_EQ(entries.back().message, "Started a scheduled backup");
}

TEST_F(SmallDisk, ATickOnADiskFullFromTheStartReportsAsUsual) {
  ASSERT_TRUE(disk.fill());
  // Not even the settings fit: the defaults hold, and the schedule is off.
  fs::remove_all(store);
  const testing::AgentRun result = run();
  EXPECT_EQ(result.out, "Schedule is off\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

TEST_F(SmallDisk, OnAReadOnlyDiskNothingChangesAndTheTickReportsAsUsual) {
  expectNormalTick();
  direct.save(checkedAt(kNoon));
  const std::string state = readFile(store / "state.json").value();
  const std::string log = readFile(store / "activity.jsonl").value();
  ASSERT_TRUE(disk.makeReadOnly());

  expectTickHeldBack("Read-only file system");
  direct.save(checkedAt(kNoon + 60));
  direct.log(ActivityEntry::Kind::error, "lost");
  EXPECT_FALSE(direct.clearActivity());
  EXPECT_EQ(readFile(store / "state.json").value(), state);
  EXPECT_EQ(readFile(store / "activity.jsonl").value(), log);
  EXPECT_EQ(messages(direct.activity(10)), std::vector<std::string>{"Started a scheduled backup"});
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

// With the state unsaved, every due tick used to start a backup again
// (three ticks, three starts), and the store's check, which wrote an empty
// file, said the folder could be written. A tick now records its start
// before making it and makes none it cannot record; the check writes real
// bytes, so status and doctor name the full disk.
TEST_F(SmallDisk, AFullDiskStartsNoBackupItCannotRecordAndStatusSaysSo) {
  settings(true, false, 4);
  ASSERT_TRUE(disk.fill());
  for (int i = 0; i < 3; ++i) expectTickHeldBack("No space left on device");
  EXPECT_EQ(starts(), 0u);

  const std::string problem =
      "Couldn't write in " + store.string() + ", so the agent can't save its state: No space left on device";
  EXPECT_EQ(direct.problems(), std::vector<Error>{Error{problem}});
  const auto status = quillon({"status"});
  EXPECT_EQ(status.status, 1);
  EXPECT_NE(status.out.find("\n  " + problem + "\n"), std::string::npos) << status.out;
  const auto doctor = quillon({"doctor"});
  EXPECT_EQ(doctor.status, 1);
  EXPECT_NE(doctor.out.find("FAIL  " + problem + ". Make room on its disk"), std::string::npos) << doctor.out;

  // Room again: one start, and the interval is waited for.
  disk.makeRoom();
  EXPECT_TRUE(direct.problems().empty());
  expectNormalTick();
  EXPECT_EQ(run().out.rfind("Next backup ", 0), 0u);
  EXPECT_EQ(starts(), 1u);
}

}  // namespace
}  // namespace quillon
