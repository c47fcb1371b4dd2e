// The store folder as a careless or hostile hand may leave it: a FIFO, a
// link to an endless device, a file far larger than any the agent writes,
// or a settings file nested 100 000 levels deep, in place of each of the
// store's files. The real agent must end its tick with status 0 and nothing
// on standard error, and every command of the real companion must end, each
// reading what it cannot read as it reads an unreadable file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/agent_folder.h"

namespace quillon {
namespace {

using namespace std::chrono_literals;

enum class Hostile { fifo, endless, huge };

struct HostileCase {
  Hostile kind;
  const char* name;
  const char* cause;  // why a reading of the file fails
};
const HostileCase kHostile[] = {
    {Hostile::fifo, "a FIFO", "not a regular file"},
    {Hostile::endless, "a link to /dev/zero", "not a regular file"},
    {Hostile::huge, "a file of 1 MiB and one byte", "larger than 1 MiB"},
};

class HostileStore : public ::testing::Test, protected testing::AgentFolder {
 protected:
  void SetUp() override {
    // Every tick is due, and the cleanup's deletion fails, so a tick reads
    // and writes every file of the store.
    settings(true, true, 0);
    folder.write("fake/deletelocalsnapshots.err", "no permission");
    folder.write("fake/deletelocalsnapshots.exit", "1");
    environment["QUILLON_E2E_NOW"] = "2026-12-16T12:00:00Z";
  }

  // Runs `program` as the other end-to-end tests do, but ends it, and fails
  // the test, when it has not ended after a minute: a hang is the fault.
  testing::AgentRun runWithin(const std::string& program, const std::vector<std::string>& arguments) const {
    const auto outPath = folder.path() / ".out";
    const auto errPath = folder.path() / ".err";
    const pid_t pid = testing::startProgram(program, arguments, folder.path(), environment, outPath, errPath);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << program << " did not end within a minute";
        return {};
      }
      std::this_thread::sleep_for(10ms);
    }
    testing::AgentRun run;
    run.out = read(outPath);
    run.err = read(errPath);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }
  testing::AgentRun tick() const { return runWithin(QUILLON_E2E_AGENT, {}); }
  testing::AgentRun quillon(const std::vector<std::string>& arguments) const {
    return runWithin(QUILLON_E2E_COMPANION, arguments);
  }

  // Puts `kind` in the place of the store's file `name`.
  std::filesystem::path replace(const std::string& name, Hostile kind) const {
    const auto path = store / name;
    std::filesystem::remove(path);
    std::filesystem::create_directories(store);
    switch (kind) {
      case Hostile::fifo: EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
      case Hostile::endless: std::filesystem::create_symlink("/dev/zero", path); break;
      case Hostile::huge: {
        // Records that would read (the settings due at every tick) but for
        // their size; one line without end for the log.
        const std::string padding((1 << 20) + 1, name == "activity.jsonl" ? 'x' : ' ');
        const std::string record = name == "settings.json" ? testing::settingsJson(true, true, 0)
                                   : name == "state.json"  ? "{}"
                                                           : "";
        std::ofstream(path) << padding + record;
        break;
      }
    }
    return path;
  }

  // Writes the due settings again, in place of whatever stands there (the
  // test's own writer would block on a FIFO and write through a link).
  void restoreSettings() const {
    std::filesystem::remove(store / "settings.json");
    settings(true, true, 0);
  }

  static bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
};

// Opening a FIFO used to wait for a writer for ever (under the launch
// service a hung tick keeps the job running, so no later tick ever starts);
// /dev/zero and a 2 GiB file used to be read until memory ran out. The tick
// now takes each as unreadable: the defaults for the settings, no state, a
// log that takes no line.
TEST_F(HostileStore, TheTickEndsWithStatusZeroWhateverStandsInPlaceOfAStoreFile) {
  for (const HostileCase& hostile : kHostile) {
    SCOPED_TRACE(hostile.name);
    {
      SCOPED_TRACE("settings.json");
      replace("settings.json", hostile.kind);
      const auto run = tick();
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out, "Schedule is off\n");
      restoreSettings();
    }
    for (const char* name : {"state.json", "activity.jsonl"}) {
      SCOPED_TRACE(name);
      std::filesystem::remove(folder.path() / "fake/calls");
      replace(name, hostile.kind);
      const auto run = tick();
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
      // A link to a device cannot be replaced, so a start could not be
      // recorded and is not made; the other things are replaced by the save.
      if (name == std::string("state.json") && hostile.kind == Hostile::endless) {
        EXPECT_TRUE(contains(run.out, "No backup started, since its start couldn't be recorded: Couldn't write " +
                                          (store / name).string() + ": the link leads to /dev/zero"))
            << run.out;
        EXPECT_NE(calls().back(), "[startbackup][--auto]");
      } else {
        EXPECT_TRUE(contains(run.out, "Started a backup")) << run.out;
        EXPECT_EQ(calls().back(), "[startbackup][--auto]");
      }
      std::filesystem::remove(store / name);
    }
  }
}

// The companion's commands used to hang on a FIFO too. Each now ends, and
// says why it cannot read the file as it does for any unreadable one: `set`
// refuses to replace settings it cannot read, so the thing in their place is
// still there afterwards.
TEST_F(HostileStore, EveryCompanionCommandEndsAndNamesWhatItCannotRead) {
  for (const HostileCase& hostile : kHostile) {
    SCOPED_TRACE(hostile.name);
    const auto settingsPath = replace("settings.json", hostile.kind);
    const std::string problem = "Couldn't read " + settingsPath.string() + ": " + hostile.cause;

    const auto check = quillon({"check"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, settingsPath.string() + ": the agent can't read this file and uses the defaults (everything off)\n" +
                             settingsPath.string() + ": " + problem + "\n");

    const auto set = quillon({"set", "schedule.isEnabled=false"});
    EXPECT_EQ(set.status, 1);
    EXPECT_EQ(set.err, settingsPath.string() + " can't be read, so nothing was changed: " + problem + "\n");
    EXPECT_EQ(std::filesystem::symlink_status(settingsPath).type(),
              hostile.kind == Hostile::fifo      ? std::filesystem::file_type::fifo
              : hostile.kind == Hostile::endless ? std::filesystem::file_type::symlink
                                                 : std::filesystem::file_type::regular);

    // Settings that cannot be read need the user's attention.
    const auto status = quillon({"status"});
    EXPECT_EQ(status.status, 1);
    EXPECT_TRUE(contains(status.out, "Needs attention:\n  " + settingsPath.string() +
                                         " can't be read, so the agent uses the defaults (everything off): " + problem))
        << status.out;

    const auto shown = quillon({"settings"});
    EXPECT_EQ(shown.status, 0);
    EXPECT_TRUE(shown.out.starts_with("The defaults, since settings.json can't be read: " + problem + "\n")) << shown.out;

    const auto run = quillon({"run"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Schedule is off\n");
    restoreSettings();

    replace("state.json", hostile.kind);
    const auto stateStatus = quillon({"status"});
    EXPECT_EQ(stateStatus.status, 1);
    EXPECT_TRUE(contains(stateStatus.out, std::string("state.json: ") + hostile.cause + "\n")) << stateStatus.out;
    EXPECT_EQ(quillon({"run"}).status, 0);
    std::filesystem::remove(store / "state.json");

    replace("activity.jsonl", hostile.kind);
    const auto log = quillon({"log"});
    EXPECT_EQ(log.status, 0);
    EXPECT_EQ(log.out, "The activity log is empty\n");
    EXPECT_EQ(quillon({"run"}).status, 0);
    std::filesystem::remove(store / "activity.jsonl");
  }
}

// A log line past the bound (a log without line feeds, or the 8 MB line of
// a tool's flood from before messages were cut) is passed over: the entries
// around it still show, and reading it takes no more memory than the bound.
TEST_F(HostileStore, TheLogShowsTheEntriesAroundALineTooLongToRead) {
  settings(false, false);
  const auto logPath = replace("activity.jsonl", Hostile::huge);
  ASSERT_EQ(quillon({"run"}).status, 0);  // nothing to log: the schedule is off
  const std::string entry =
      R"({"date":"2026-12-16T11:00:00Z","id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","kind":"backup","message":"one"})";
  {
    std::ofstream out(logPath, std::ios::app);
    out << "\n" << entry << "\n";
  }
  const auto log = quillon({"log", "--json"});
  EXPECT_EQ(log.status, 0);
  EXPECT_TRUE(contains(log.out, "\"message\" : \"one\"")) << log.out;
}

// 100 000 levels of nesting used to overflow the stack of `check`,
// `status`, `set` and `settings` (the check showed the value with a
// recursive writer), so the file could not be repaired with the tool that
// is there for it. Nested where the agent reads, the file is unreadable and
// each command says so; nested in a member the agent ignores, the settings
// read, and `set` writes them without it.
TEST_F(HostileStore, ASettingsFileNestedAHundredThousandDeepIsCheckedAndRepaired) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string valid = testing::settingsJson(true, false);
  std::string deepMode = valid;
  deepMode.replace(deepMode.find("\"interval\""), 10, deep);
  const auto settingsPath = store / "settings.json";

  folder.write("home/.local/share/Quillon/settings.json", deepMode);
  const std::string problem = "schedule.mode: " + std::string(37, '[') + "\u2026 is no mode";
  const auto check = quillon({"check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_TRUE(contains(check.out, settingsPath.string() + ": " + problem)) << check.out.substr(0, 1000);
  const auto status = quillon({"status"});
  EXPECT_EQ(status.status, 1);
  EXPECT_TRUE(contains(status.out, "(everything off): " + problem)) << status.out.substr(0, 1000);
  const auto shown = quillon({"settings"});
  EXPECT_EQ(shown.status, 0);
  EXPECT_TRUE(contains(shown.out, "can't be read: " + problem)) << shown.out.substr(0, 1000);
  const auto refused = quillon({"set", "schedule.mode=calendar"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(contains(refused.err, problem)) << refused.err.substr(0, 1000);
  const auto run = tick();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Schedule is off\n");

  folder.write("home/.local/share/Quillon/settings.json", "{\"deep\":" + deep + "," + valid.substr(1));
  const auto ignored = quillon({"check"});
  EXPECT_EQ(ignored.status, 1);
  EXPECT_EQ(ignored.out, settingsPath.string() + ": deep: unknown member: the agent ignores it\n");
  const auto flagged = quillon({"status"});
  EXPECT_EQ(flagged.status, 1);
  EXPECT_TRUE(contains(flagged.out, "deep: unknown member")) << flagged.out.substr(0, 1000);
  EXPECT_EQ(quillon({"settings"}).status, 0);
  const auto repaired = quillon({"set", "schedule.mode=calendar"});
  EXPECT_EQ(repaired.status, 0) << repaired.err.substr(0, 1000);
  EXPECT_EQ(quillon({"check"}).status, 0);
}

}  // namespace
}  // namespace quillon
