// SIGKILL at random moments, hundreds of times, while the store is being
// written: "state.json" must always read as a whole record (the old one or a
// newer one), and every complete line of "activity.jsonl" must read as an
// entry; only the very last line may be cut short.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "store/store.h"
#include "support/agent_folder.h"
#include "util/file_io.h"

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

// What the files held after the last kill; each check compares with it.
struct Observed {
  std::optional<Instant> lastCheck;
  std::size_t completeLines = 0;
  int cutLines = 0;       // kills that left a partial last line
  // Where those partial lines start: a kill can cut a line short (a write
  // that crosses a page ends early on SIGKILL), and the next append starts
  // on a line of its own, so each stays behind as one damaged line.
  std::set<std::size_t> cutAt;
  int leftovers = 0;      // temporary files left beside the records
};

void checkStore(const std::filesystem::path& folder, Observed& seen) {
  if (const auto bytes = readFile(folder / "state.json")) {
    const auto json = parseJson(*bytes);
    ASSERT_TRUE(json) << "state.json is not JSON: " << *bytes;
    const auto state = AgentState::fromJson(*json);
    ASSERT_TRUE(state) << "state.json is not a state: " << *bytes;
    ASSERT_TRUE(state->lastCheck.has_value()) << *bytes;
    // Old or new, never older: the saves only move lastCheck forward.
    if (seen.lastCheck) {
      ASSERT_GE(*state->lastCheck, *seen.lastCheck) << *bytes;
    }
    seen.lastCheck = state->lastCheck;
  }

  const std::string log = readFile(folder / "activity.jsonl").value_or("");
  std::size_t complete = 0;
  std::size_t begin = 0;
  for (std::size_t end; (end = log.find('\n', begin)) != std::string::npos; begin = end + 1) {
    const std::string line = log.substr(begin, end - begin);
    if (line.empty()) continue;  // a cut line's successor may start on a line of its own
    const auto json = parseJson(line);
    if (!json && seen.cutAt.contains(begin)) continue;  // seen cut short by a kill before
    ASSERT_TRUE(json) << "line " << complete + 1 << " is damaged: " << line;
    ASSERT_TRUE(ActivityEntry::fromJson(*json)) << "line " << complete + 1 << " is not an entry: " << line;
    ++complete;
  }
  ASSERT_GE(complete, seen.completeLines) << "complete lines were lost";
  seen.completeLines = complete;
  if (begin < log.size() && seen.cutAt.insert(begin).second) ++seen.cutLines;

  int temporaries = 0;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    if (entry.path().extension() == ".tmp") ++temporaries;
  }
  seen.leftovers = temporaries;
}

// Makes the temporary files that killed writers left behind look as old as
// after a day, when the next save may take them for abandoned.
void ageTemporaries(const std::filesystem::path& folder) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    if (entry.path().extension() != ".tmp") continue;
    std::filesystem::last_write_time(entry.path(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(24),
                                     ignored);
  }
}

// Sends SIGKILL to `pid` after `delay` and reaps it; true when the kill
// ended it rather than its own exit.
bool killAfter(pid_t pid, microseconds delay) {
  std::this_thread::sleep_for(delay);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Every tick is due (interval 0) and the tool succeeds at once, so each tick
// logs "Started a scheduled backup" and then saves the state: the kill falls
// anywhere from the start of the process to past its end.
TEST(CrashConsistency, AnAgentKilledAtAnyMomentLeavesAWholeStateAndWholeLogLines) {
  testing::AgentFolder agent;
  agent.settings(true, false, 0);

  // The length of a whole tick: the median of the last five timed ones.
  std::vector<Clock::duration> durations;
  const auto timeATick = [&] {
    const auto start = Clock::now();
    const std::string out = agent.run().out;
    durations.push_back(Clock::now() - start);
    if (durations.size() > 5) durations.erase(durations.begin());
    return out;
  };
  const auto medianTick = [&] {
    std::vector<Clock::duration> sorted = durations;
    std::sort(sorted.begin(), sorted.end());
    return std::chrono::duration_cast<microseconds>(sorted[sorted.size() / 2]);
  };
  for (int i = 0; i < 5; ++i) ASSERT_EQ(timeATick(), "Started a backup\n");
  auto tick = medianTick();

  // Other work on the machine changes how long a tick takes, so runs go on
  // until that many kills have landed mid-tick, within a bound on the runs,
  // and a tick that ended before its kill is timed again.
  constexpr int kKills = 200;
  constexpr int kMaxRuns = 3 * kKills;
  std::mt19937 random(std::random_device{}());
  // Uniform over a little more than one tick, so that the kills cover every
  // step of it, the save at its end included; the first quarter, where the
  // agent only starts up and reads, is left out.
  const auto delayOver = [](microseconds length) {
    return std::uniform_int_distribution<long>(length.count() / 4, length.count() * 6 / 5);
  };
  auto delay = delayOver(tick);
  Observed seen;
  int killed = 0;
  int runs = 0;
  for (; killed < kKills && runs < kMaxRuns; ++runs) {
    const pid_t pid = testing::startProgram(QUILLON_E2E_AGENT, {}, agent.folder.path(), agent.environment,
                                           "/dev/null", "/dev/null");
    ASSERT_GT(pid, 0);
    const bool landed = killAfter(pid, microseconds(delay(random)));
    if (landed) ++killed;
    checkStore(agent.store, seen);
    if (::testing::Test::HasFatalFailure()) return;
    if (!landed) {
      ASSERT_EQ(timeATick(), "Started a backup\n");
      checkStore(agent.store, seen);
      tick = medianTick();
      delay = delayOver(tick);
    }
  }
  std::printf("[ figures  ] %d runs, %d killed mid-tick (tick ~%lld us), %zu log lines, %d cut, %d temporary files left\n",
              runs, killed, static_cast<long long>(tick.count()), seen.completeLines, seen.cutLines, seen.leftovers);
  // The store still works after all this: a tick that is left alone logs and
  // saves as usual, and clears away what the killed ones left behind.
  ageTemporaries(agent.store);
  ASSERT_EQ(agent.run().out, "Started a backup\n");
  const std::size_t before = seen.completeLines;
  checkStore(agent.store, seen);
  EXPECT_EQ(seen.completeLines, before + 1);
  EXPECT_EQ(seen.leftovers, 0);
  EXPECT_EQ(killed, kKills);
}

// The same in a forked child that does nothing but save and log, so that
// the kills land inside the write path far more often than in a whole tick.
// However slow the machine, every kill lands inside the writing: the child
// says when it has saved and logged once, and the kill follows after a
// random part of two such rounds as this process measured them.
TEST(CrashConsistency, AWriterKilledAtAnyMomentLeavesAWholeStateAndWholeLogLines) {
  testing::TemporaryFolder folder;
  const Store store(folder.path() / "Quillon");
  const auto writeRound = [&store](AgentState& state, Instant& next, int n) {
    next = next + 1;
    state.lastCheck = next;
    store.save(state);
    store.log(ActivityEntry::Kind::backup, "Entry " + std::to_string(n) + std::string(n % 7 * 40, 'x'));
  };

  AgentState measured;
  Instant start = Instant::fromUnixSeconds(1797422400);
  std::vector<Clock::duration> rounds;
  for (int n = 0; n < 7; ++n) {
    const auto begin = Clock::now();
    writeRound(measured, start, n);
    rounds.push_back(Clock::now() - begin);
  }
  std::sort(rounds.begin(), rounds.end());
  const auto round = std::chrono::duration_cast<microseconds>(rounds[3]);

  constexpr int kKills = 400;
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<long> delay(0, 2 * round.count());
  Observed seen;
  int killed = 0;
  for (int i = 0; i < kKills; ++i) {
    int wrote[2];
    ASSERT_EQ(::pipe(wrote), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(wrote[0]);
      AgentState state = store.loadState();
      Instant next = state.lastCheck.value_or(start);
      for (int n = 0;; ++n) {
        writeRound(state, next, n);
        if (n == 0 && ::write(wrote[1], "w", 1) != 1) ::_exit(1);
      }
    }
    ::close(wrote[1]);
    char byte = 0;
    const bool roundDone = ::read(wrote[0], &byte, 1) == 1;
    ::close(wrote[0]);
    ASSERT_TRUE(roundDone) << "the writer ended before its first round";
    if (killAfter(pid, microseconds(delay(random)))) ++killed;
    checkStore(store.directory(), seen);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_EQ(killed, kKills);
  std::printf("[ figures  ] %d kills (round ~%lld us), %zu log lines, %d cut, %d temporary files left\n", kKills,
              static_cast<long long>(round.count()), seen.completeLines, seen.cutLines, seen.leftovers);
  // A round before each kill: at least one line per kill, besides those
  // measured here.
  EXPECT_GE(seen.completeLines, static_cast<std::size_t>(kKills));
  ageTemporaries(store.directory());
  store.save(AgentState{.lastAttempt = std::nullopt, .lastCleanup = std::nullopt,
                        .lastCheck = *seen.lastCheck + 1, .waiting = std::nullopt});
  checkStore(store.directory(), seen);
  EXPECT_EQ(seen.leftovers, 0);
}

}  // namespace
}  // namespace quillon
