#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "agent/health.h"
#include "agent/history.h"
#include "store/store.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// A store folder that lives for the whole benchmark run and is removed at
// exit.
class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "quillon-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A store whose log holds `lines` entries of about 200 bytes each, with a
// backup start at every `startEvery`th line (none for 0), written once per
// size and shared by every benchmark that asks for it.
const Store& storeWithLog(std::int64_t lines, std::int64_t startEvery = 0) {
  static std::map<std::pair<std::int64_t, std::int64_t>, std::pair<std::unique_ptr<BenchFolder>, Store>> stores;
  const std::pair key{lines, startEvery};
  if (const auto found = stores.find(key); found != stores.end()) return found->second.second;

  auto folder = std::make_unique<BenchFolder>();
  Store store(folder->path());
  std::ofstream log(folder->path() / "activity.jsonl", std::ios::binary);
  const std::string padding(80, 'x');
  const Instant start = Instant::fromUnixSeconds(1797422400);
  for (std::int64_t i = 0; i < lines; ++i) {
    const bool starts = startEvery > 0 && i % startEvery == 0;
    const ActivityEntry entry(start + static_cast<double>(i),
                              starts ? ActivityEntry::Kind::backup : ActivityEntry::Kind::cleanup,
                              starts ? std::string(Agent::startedMessage)
                                     : "Deleted 2 snapshots, entry " + std::to_string(i) + " " + padding);
    log << encodeCompact(*toJson(entry)) << '\n';
  }
  log.close();
  return stores.emplace(key, std::pair{std::move(folder), std::move(store)}).first->second.second;
}

// args: lines in the log, limit.
void BM_Activity(benchmark::State& state) {
  const Store& store = storeWithLog(state.range(0));
  const auto limit = static_cast<std::size_t>(state.range(1));
  for (auto _ : state) {
    auto entries = store.activity(limit);
    if (entries.size() != limit) state.SkipWithError("the log returned too few entries");
    benchmark::DoNotOptimize(entries);
  }
  state.counters["log MB"] =
      static_cast<double>(fs::file_size(store.directory() / "activity.jsonl")) / 1e6;
}
BENCHMARK(BM_Activity)->ArgsProduct({{1'000, 1'000'000}, {1, 50}})->Unit(benchmark::kMicrosecond);

// `quillon history`'s reading: a backup start every 48 lines (a tick every
// five minutes, a backup every four hours) and no completions; args: lines
// in the log, limit. Its cost follows the limit, as BM_Activity's does, not
// the log's length.
void BM_History(benchmark::State& state) {
  const Store& store = storeWithLog(state.range(0), 48);
  const auto limit = static_cast<std::size_t>(state.range(1));
  for (auto _ : state) {
    auto items = backupHistory([&store](const auto& take) { store.visitActivity(take); }, {}, limit);
    if (items.size() != limit) state.SkipWithError("the history returned too few items");
    benchmark::DoNotOptimize(items);
  }
  state.counters["log MB"] = static_cast<double>(fs::file_size(store.directory() / "activity.jsonl")) / 1e6;
}
BENCHMARK(BM_History)->ArgsProduct({{10'000, 1'000'000}, {20, 200}})->Unit(benchmark::kMicrosecond);

AgentState sampleState() {
  AgentState state;
  state.lastAttempt = Instant::fromUnixSeconds(1797422400);
  state.lastCleanup = Instant::fromUnixSeconds(1797422460);
  state.lastCheck = Instant::fromUnixSeconds(1797422520);
  state.waiting = WaitReason::quietHours(Instant::fromUnixSeconds(1797433200));
  return state;
}

// A save is dominated by the flush to disk that makes it crash-safe.
void BM_SaveAndLoadState(benchmark::State& state) {
  const BenchFolder folder;
  const Store store(folder.path());
  const AgentState saved = sampleState();
  for (auto _ : state) {
    store.save(saved);
    auto loaded = store.loadState();
    if (!(loaded == saved)) state.SkipWithError("the state did not read back");
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_SaveAndLoadState)->Unit(benchmark::kMicrosecond);

void BM_LoadState(benchmark::State& state) {
  const BenchFolder folder;
  const Store store(folder.path());
  store.save(sampleState());
  for (auto _ : state) benchmark::DoNotOptimize(store.loadState());
}
BENCHMARK(BM_LoadState)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillon
