// Whole-process ticks of the agent against their floors (tick/tick_floor.cpp):
// both run the same tick in the same sandbox, starting the same instant
// stand-in of the Time Machine tool. Wall time is per run, start to reaped
// child; peak_rss_kB is the program's own peak resident size, over a few
// untimed runs.
//
// Two scenarios, each with its own sandbox. Both: an interval schedule of
// four hours that requires power, an idle Time Machine, a ready destination
// and mains power.
// - due: the snapshot policy on, three snapshots of which one is over the
//   count limit, and a last backup days ago. The tick deletes a snapshot,
//   starts a backup, logs both and saves its state.
// - not due: the snapshot policy off and a last backup an hour ago, the
//   commonest tick. It reports when the next backup is due, rendered for
//   people in the user's locale, and saves its state.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "region/renderings.h"
#include "util/close_on_exec_pipe.h"
#include "util/instant.h"
#include "util/iso8601.h"
#include "util/libplist.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The user's locale and zone, in the environment of both programs. The
// locale has no glibc data on most build machines; ICU brings its own.
constexpr const char* kLocale = "en_US.UTF-8";
constexpr const char* kZone = "America/New_York";

struct Scenario {
  const char* floorArgument;  // names the scenario to the floor
  bool cleansSnapshots;
  double lastBackupAgo;  // seconds before the sandbox is made
  double overFloorGoal;  // the agent's median wall time over the floor's, at most
  long peakGoalKb;       // the agent's own peak resident size, below
};

constexpr double kIntervalHours = 4;
const Scenario kDue{"due", true, 2 * 86400.0, 1.2, 10 * 1024};
const Scenario kNotDue{"not-due", false, 3600.0, 1.3, 6 * 1024};

std::string settings(const Scenario& scenario) {
  return R"({"schedule":{"isEnabled":true,"mode":"interval","intervalHours":)" +
         std::to_string(static_cast<int>(kIntervalHours)) +
         R"(,"times":[{"hour":12,"minute":30}],"weekdays":[1,2,3,4,5,6,7],"requiresPower":true,"waitsForIdle":false,
"idleMinutes":10,"hasQuietHours":false,"quietStart":{"hour":9,"minute":0},"quietEnd":{"hour":17,"minute":0}},
"snapshots":{"isEnabled":)" +
         (scenario.cleansSnapshots ? "true" : "false") + R"(,"limitsCount":true,"maxCount":2,"limitsAge":false,
"maxAgeHours":12,"keepsFreeSpace":false,"minFreeGB":50}})";
}

const char* const kStateBefore = "{\n  \"lastCheck\" : \"2026-12-01T00:00:00Z\"\n}";
const char* const kDueReport = "Deleted 1 local snapshot\nStarted a backup\n";

void write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Time Machine's preferences in their binary form, recording a backup at
// `lastBackup` on the one destination.
std::string preferences(Instant lastBackup) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>AutoBackup</key><true/>"
      "<key>Destinations</key><array><dict><key>SnapshotDates</key><array><date>" +
      iso8601Text(lastBackup).value_or("2026-01-01T00:00:00Z") + "</date></array></dict></array></dict></plist>\n";
  const libplist::Owned root = libplist::read(xml);
  return libplist::toBinary(root.get());
}

enum class Program { agent, floor };

// A scenario's sandbox: the tool, preferences and power supply at the
// locations that the benchmark's agent was built with (relative to the
// sandbox), and a home holding the settings. Removed at exit.
//
// It knows each program's report. The agent's is exact: for the not-due
// tick, the next run rendered here by the library in the user's locale and
// zone (so a run that leaves ICU out, or renders anything else, is caught).
// The floor's rendering is the C library's, whose text depends on the
// machine's locales: its first run sets it, and every later run must repeat
// it.
class Sandbox {
 public:
  explicit Sandbox(const Scenario& scenario) : scenario_(scenario) {
    const Instant lastBackup =
        Instant::fromUnixSeconds(std::floor(Instant::now().unixSeconds())) - scenario.lastBackupAgo;
    // A backup within the interval: the tick finds the next run ahead.
    if (scenario.lastBackupAgo < kIntervalHours * 3600) {
      next_ = lastBackup + kIntervalHours * 3600;
      const Region region{
          .locale = kLocale, .timeZone = kZone, .numberLocale = kLocale, .hourClock = HourClock::locale};
      const std::string rendered = Renderings(region).shortDateTime(*next_);
      // Without ICU the rendering keeps to a form without locale data; the
      // tick under measure is the one that renders through ICU.
      if (rendered.empty() || rendered == Renderings::plain(region).shortDateTime(*next_)) {
        problem_ = "ICU cannot render here, so the not-due tick would not open it";
      }
      agentReport_ = "Next backup " + rendered + "\n";
    } else {
      agentReport_ = floorReport_ = kDueReport;
    }

    std::string pattern = (fs::temp_directory_path() / "quillon-tick-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      problem_ = "no sandbox folder";
      return;
    }
    path_ = pattern;
    fs::create_directories(path_ / "fake");
    fs::copy_file(QUILLON_BENCH_TOOL, path_ / "fake/tmutil");
    write(path_ / "fake/com.apple.TimeMachine.plist", preferences(lastBackup));
    write(path_ / "fake/power_supply/ACAD/type", "Mains\n");
    write(path_ / "fake/power_supply/ACAD/online", "1\n");
    write(store() / "settings.json", settings(scenario));
  }
  ~Sandbox() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // Empty when the scenario can run here.
  const std::string& problem() const { return problem_; }
  const fs::path& path() const { return path_; }
  fs::path home() const { return path_ / "home"; }
  fs::path store() const { return home() / ".local/share/Quillon"; }

  // The program and its arguments: the floor is told its scenario and, for
  // the not-due tick, the instant to render.
  std::vector<std::string> commandLine(Program program) const {
    if (program == Program::agent) return {QUILLON_BENCH_AGENT};
    std::vector<std::string> line{QUILLON_BENCH_FLOOR, scenario_.floorArgument};
    if (next_) line.push_back(std::to_string(static_cast<long long>(next_->unixSeconds())));
    return line;
  }

  // Whether `report` is the scenario's, from `program`.
  bool accepts(Program program, const std::string& report) {
    if (program == Program::agent) return report == agentReport_;
    if (floorReport_.empty() && report.starts_with("Next backup ") && report.ends_with("\n")) floorReport_ = report;
    return !floorReport_.empty() && report == floorReport_;
  }

  // Each run starts from the same state and an empty log, so that every run
  // is the same tick. Any other file in the store stays, as between ticks.
  void reset() const {
    write(store() / "state.json", kStateBefore);
    write(store() / "activity.jsonl", "");
  }

 private:
  Scenario scenario_;
  std::optional<Instant> next_;  // the next run, for a tick that finds it not due
  std::string agentReport_;
  std::string floorReport_;
  std::string problem_;
  fs::path path_;
};

struct Run {
  std::string out;
  bool exitedCleanly = false;
  double cpuMs = 0;  // user and system time of the program and the children it reaped
};

double milliseconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_usec) / 1000.0;
}

// Starts `commandLine` in the sandbox with a fixed environment, collects its
// standard output and reaps it. With `launcher`, the program is started by
// that one, which gets the command line as its arguments.
Run runProgram(const std::vector<std::string>& commandLine, const Sandbox& sandbox, const char* launcher = nullptr) {
  Run result;
  int out[2];
  if (!quillon::openCloseOnExecPipe(out)) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, sandbox.path().c_str());
  const std::string home = "HOME=" + sandbox.home().string();
  const std::string zone = std::string("TZ=") + kZone;
  const std::string locale = std::string("LANG=") + kLocale;
  std::vector<char*> environment{const_cast<char*>(home.c_str()), const_cast<char*>(zone.c_str()),
                                 const_cast<char*>(locale.c_str()), const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
  std::vector<char*> argv;
  if (launcher != nullptr) argv.push_back(const_cast<char*>(launcher));
  for (const std::string& argument : commandLine) argv.push_back(const_cast<char*>(argument.c_str()));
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
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return result;
  result.exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  result.cpuMs = milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
  return result;
}

// One run of the scenario's tick; empty when it was that tick, else what
// went wrong.
std::string runTick(Program program, Sandbox& sandbox) {
  sandbox.reset();
  const Run run = runProgram(sandbox.commandLine(program), sandbox);
  if (run.exitedCleanly && sandbox.accepts(program, run.out)) return {};
  return std::string(program == Program::agent ? "agent" : "floor") + ": not the scenario's tick; report: " + run.out;
}

// The program's own peak resident size over a few runs of the scenario's
// tick, through own_peak_rss (tick/own_peak_rss.cpp): wait4's figure for a
// program spawned from here would include this benchmark's own size. Zero
// when a run is not the scenario's tick.
long ownPeakRssKb(Program program, Sandbox& sandbox) {
  constexpr std::string_view kPrefix = "peak_rss_kB ";
  long peak = 0;
  for (int i = 0; i < 5; ++i) {
    sandbox.reset();
    const Run run = runProgram(sandbox.commandLine(program), sandbox, QUILLON_BENCH_OWN_PEAK_RSS);
    const auto line = run.out.rfind(kPrefix);
    if (!run.exitedCleanly || line == std::string::npos || !sandbox.accepts(program, run.out.substr(0, line))) return 0;
    peak = std::max(peak, std::strtol(run.out.c_str() + line + kPrefix.size(), nullptr, 10));
  }
  return peak;
}

// Makes the sandbox and runs each program once, untimed: a scenario that
// cannot run, or a program whose report is not the scenario's, stops the
// benchmark before it measures anything. The first run also fills the
// caches, as the ticks before it would have.
bool prepared(benchmark::State& state, Sandbox& sandbox) {
  std::string problem = sandbox.problem();
  for (const Program program : {Program::floor, Program::agent}) {
    if (problem.empty()) problem = runTick(program, sandbox);
  }
  if (!problem.empty()) state.SkipWithError(problem.c_str());
  return problem.empty();
}

void tick(benchmark::State& state, const Scenario& scenario, Program program) {
  Sandbox sandbox(scenario);
  if (!prepared(state, sandbox)) return;
  for (auto _ : state) {
    state.PauseTiming();
    sandbox.reset();
    state.ResumeTiming();
    const Run run = runProgram(sandbox.commandLine(program), sandbox);
    state.PauseTiming();
    if (!run.exitedCleanly || !sandbox.accepts(program, run.out)) {
      state.SkipWithError(("not the scenario's tick; report: " + run.out).c_str());
      break;
    }
    state.ResumeTiming();
  }
  state.counters["peak_rss_kB"] = static_cast<double>(ownPeakRssKb(program, sandbox));
}

void BM_TickAgent(benchmark::State& state, const Scenario& scenario) { tick(state, scenario, Program::agent); }
void BM_TickFloor(benchmark::State& state, const Scenario& scenario) { tick(state, scenario, Program::floor); }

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
// median wall time with its quartiles (the spread), the ratio of the medians
// with its goal, and each one's own peak resident size with the agent's
// goal; the label says which goals the run met. Each one's median CPU time
// (`_cpu_ms`) and their ratio come beside them: a loaded machine stretches
// the wait for fsync far more than the work, so on a shared machine the CPU
// ratio tells more about the programs than the wall-time one.
void BM_TickAgentAgainstFloor(benchmark::State& state, const Scenario& scenario) {
  Sandbox sandbox(scenario);
  if (!prepared(state, sandbox)) return;
  std::vector<double> agentMs;
  std::vector<double> floorMs;
  std::vector<double> agentCpuMs;
  std::vector<double> floorCpuMs;
  for (auto _ : state) {
    for (const Program program : {Program::floor, Program::agent}) {
      sandbox.reset();
      const auto start = std::chrono::steady_clock::now();
      const Run run = runProgram(sandbox.commandLine(program), sandbox);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (!run.exitedCleanly || !sandbox.accepts(program, run.out)) {
        state.SkipWithError(("not the scenario's tick; report: " + run.out).c_str());
        return;
      }
      (program == Program::agent ? agentMs : floorMs).push_back(ms);
      (program == Program::agent ? agentCpuMs : floorCpuMs).push_back(run.cpuMs);
    }
  }
  const double agentMedian = quantile(agentMs, 0.5);
  const double floorMedian = quantile(floorMs, 0.5);
  const double overFloor = floorMedian > 0 ? agentMedian / floorMedian : 0;
  const long agentPeak = ownPeakRssKb(Program::agent, sandbox);
  state.counters["agent_median_ms"] = agentMedian;
  state.counters["agent_p25_ms"] = quantile(agentMs, 0.25);
  state.counters["agent_p75_ms"] = quantile(agentMs, 0.75);
  state.counters["floor_median_ms"] = floorMedian;
  state.counters["floor_p25_ms"] = quantile(floorMs, 0.25);
  state.counters["floor_p75_ms"] = quantile(floorMs, 0.75);
  state.counters["agent_over_floor"] = overFloor;
  const double agentCpu = quantile(agentCpuMs, 0.5);
  const double floorCpu = quantile(floorCpuMs, 0.5);
  state.counters["agent_cpu_ms"] = agentCpu;
  state.counters["floor_cpu_ms"] = floorCpu;
  state.counters["cpu_over_floor"] = floorCpu > 0 ? agentCpu / floorCpu : 0;
  state.counters["goal_over_floor"] = scenario.overFloorGoal;
  state.counters["agent_peak_rss_kB"] = static_cast<double>(agentPeak);
  state.counters["goal_peak_rss_kB"] = static_cast<double>(scenario.peakGoalKb);
  state.counters["floor_peak_rss_kB"] = static_cast<double>(ownPeakRssKb(Program::floor, sandbox));
  const bool fastEnough = overFloor > 0 && overFloor <= scenario.overFloorGoal;
  const bool smallEnough = agentPeak > 0 && agentPeak < scenario.peakGoalKb;
  state.SetLabel(fastEnough && smallEnough ? "goals met"
                 : fastEnough              ? "peak over its goal"
                 : smallEnough             ? "time over its goal"
                                           : "time and peak over their goals");
}

BENCHMARK_CAPTURE(BM_TickAgent, due, kDue)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TickFloor, due, kDue)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TickAgent, not_due, kNotDue)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TickFloor, not_due, kNotDue)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TickAgentAgainstFloor, due, kDue)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_CAPTURE(BM_TickAgentAgainstFloor, not_due, kNotDue)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

}  // namespace
}  // namespace quillon
