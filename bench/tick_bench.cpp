// A whole-process tick of the agent against its floor (tick/tick_floor.cpp):
// both run the same ordinary tick in the same sandbox, starting the same
// instant stand-in of the Time Machine tool. Wall time is per run, start to
// reaped child; peak_rss_kB is the program's own peak resident size, over a
// few untimed runs.
//
// The scenario: schedule and snapshot policy on, an idle Time Machine, three
// snapshots of which one is over the count limit, a ready destination, mains
// power and a last backup days ago. The tick deletes a snapshot, starts a
// backup, logs both and saves its state.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "util/instant.h"
#include "util/iso8601.h"
#include "util/libplist.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

const char* const kSettings = R"({"schedule":{"isEnabled":true,"mode":"interval","intervalHours":4,
"times":[{"hour":12,"minute":30}],"weekdays":[1,2,3,4,5,6,7],"requiresPower":true,"waitsForIdle":false,
"idleMinutes":10,"hasQuietHours":false,"quietStart":{"hour":9,"minute":0},"quietEnd":{"hour":17,"minute":0}},
"snapshots":{"isEnabled":true,"limitsCount":true,"maxCount":2,"limitsAge":false,"maxAgeHours":12,
"keepsFreeSpace":false,"minFreeGB":50}})";
const char* const kStateBefore = "{\n  \"lastCheck\" : \"2026-12-01T00:00:00Z\"\n}";
const char* const kReport = "Deleted 1 local snapshot\nStarted a backup\n";

void write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Time Machine's preferences in their binary form, recording a backup two
// days ago on the one destination.
std::string preferences() {
  const std::string lastBackup = iso8601Text(Instant::now() - 2 * 86400).value_or("2026-01-01T00:00:00Z");
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>AutoBackup</key><true/>"
      "<key>Destinations</key><array><dict><key>SnapshotDates</key><array><date>" +
      lastBackup + "</date></array></dict></array></dict></plist>\n";
  const libplist::Owned root = libplist::read(xml);
  return libplist::toBinary(root.get());
}

// The sandbox: the tool, preferences and power supply at the locations that
// the benchmark's agent was built with (relative to the sandbox), and a home
// holding the settings. Removed at exit.
class Sandbox {
 public:
  Sandbox() {
    std::string pattern = (fs::temp_directory_path() / "quillon-tick-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    fs::create_directories(path_ / "fake");
    fs::copy_file(QUILLON_BENCH_TOOL, path_ / "fake/tmutil");
    write(path_ / "fake/com.apple.TimeMachine.plist", preferences());
    write(path_ / "fake/power_supply/ACAD/type", "Mains\n");
    write(path_ / "fake/power_supply/ACAD/online", "1\n");
    write(store() / "settings.json", kSettings);
  }
  ~Sandbox() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const fs::path& path() const { return path_; }
  fs::path home() const { return path_ / "home"; }
  fs::path store() const { return home() / ".local/share/Quillon"; }

  // Each run starts from the same state and an empty log, so that every run
  // is the same tick.
  void reset() const {
    write(store() / "state.json", kStateBefore);
    write(store() / "activity.jsonl", "");
  }

 private:
  fs::path path_;
};

struct Run {
  std::string out;
  bool exitedCleanly = false;
};

// Starts `program` in the sandbox with a fixed environment, collects its
// standard output and reaps it. With `launcher`, the program is started by
// that one, which gets it as its argument.
Run runProgram(const char* program, const Sandbox& sandbox, const char* launcher = nullptr) {
  Run result;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, sandbox.path().c_str());
  const std::string home = "HOME=" + sandbox.home().string();
  std::vector<char*> environment{const_cast<char*>(home.c_str()), const_cast<char*>("TZ=America/New_York"),
                                 const_cast<char*>("LANG=en_US.UTF-8"), const_cast<char*>("PATH=/usr/bin:/bin"),
                                 nullptr};
  std::vector<char*> argv;
  if (launcher != nullptr) argv.push_back(const_cast<char*>(launcher));
  argv.push_back(const_cast<char*>(program));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int launched = ::posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  char buffer[4096];
  for (ssize_t count; (count = ::read(out[0], buffer, sizeof buffer)) > 0;) result.out.append(buffer, count);
  ::close(out[0]);
  if (launched != 0) return result;
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid) result.exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

// The program's own peak resident size over a few runs of the scenario's
// tick, through own_peak_rss (tick/own_peak_rss.cpp): wait4's figure for a
// program spawned from here would include this benchmark's own size. Zero
// when a run is not the scenario's tick.
long ownPeakRssKb(const char* program, const Sandbox& sandbox) {
  constexpr std::string_view kPrefix = "peak_rss_kB ";
  long peak = 0;
  for (int i = 0; i < 5; ++i) {
    sandbox.reset();
    const Run run = runProgram(program, sandbox, QUILLON_BENCH_OWN_PEAK_RSS);
    const auto line = run.out.rfind(kPrefix);
    if (!run.exitedCleanly || line == std::string::npos || run.out.substr(0, line) != kReport) return 0;
    peak = std::max(peak, std::strtol(run.out.c_str() + line + kPrefix.size(), nullptr, 10));
  }
  return peak;
}

void tick(benchmark::State& state, const char* program) {
  const Sandbox sandbox;
  for (auto _ : state) {
    state.PauseTiming();
    sandbox.reset();
    state.ResumeTiming();
    const Run run = runProgram(program, sandbox);
    state.PauseTiming();
    if (!run.exitedCleanly || run.out != kReport) {
      state.SkipWithError(("not the scenario's tick; report: " + run.out).c_str());
      break;
    }
    state.ResumeTiming();
  }
  state.counters["peak_rss_kB"] = static_cast<double>(ownPeakRssKb(program, sandbox));
}

void BM_TickAgent(benchmark::State& state) { tick(state, QUILLON_BENCH_AGENT); }
void BM_TickFloor(benchmark::State& state) { tick(state, QUILLON_BENCH_FLOOR); }

// The value below which a share `q` (0 to 1) of `values` lies, by the
// nearest rank.
double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(rank, values.size() - 1)];
}

// The agent and the floor in turns, each iteration one run of each, so that
// both meet the same load on a shared machine. The counters are each one's
// median wall time with its quartiles (the spread), the ratio of the
// medians (the goal: at most 1.2) and each one's own peak resident size
// (the agent's goal: under 10 MB).
void BM_TickAgentAgainstFloor(benchmark::State& state) {
  const Sandbox sandbox;
  std::vector<double> agentMs;
  std::vector<double> floorMs;
  for (auto _ : state) {
    for (const bool agent : {false, true}) {
      sandbox.reset();
      const auto start = std::chrono::steady_clock::now();
      const Run run = runProgram(agent ? QUILLON_BENCH_AGENT : QUILLON_BENCH_FLOOR, sandbox);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (!run.exitedCleanly || run.out != kReport) {
        state.SkipWithError(("not the scenario's tick; report: " + run.out).c_str());
        return;
      }
      (agent ? agentMs : floorMs).push_back(ms);
    }
  }
  const double agentMedian = quantile(agentMs, 0.5);
  const double floorMedian = quantile(floorMs, 0.5);
  state.counters["agent_median_ms"] = agentMedian;
  state.counters["agent_p25_ms"] = quantile(agentMs, 0.25);
  state.counters["agent_p75_ms"] = quantile(agentMs, 0.75);
  state.counters["floor_median_ms"] = floorMedian;
  state.counters["floor_p25_ms"] = quantile(floorMs, 0.25);
  state.counters["floor_p75_ms"] = quantile(floorMs, 0.75);
  state.counters["agent_over_floor"] = floorMedian > 0 ? agentMedian / floorMedian : 0;
  state.counters["agent_peak_rss_kB"] = static_cast<double>(ownPeakRssKb(QUILLON_BENCH_AGENT, sandbox));
  state.counters["floor_peak_rss_kB"] = static_cast<double>(ownPeakRssKb(QUILLON_BENCH_FLOOR, sandbox));
}

BENCHMARK(BM_TickAgent)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickFloor)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickAgentAgainstFloor)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace quillon
