// What "tmutil listlocalsnapshotdates /" prints.
#include <cstdlib>

#include "fuzz_check.h"
#include "timemachine/snapshot_dates.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A zone with daylight saving, so that skipped wall times are reachable.
  setenv("TZ", "Europe/Berlin", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  // Built at the first input and kept for the rest, so TZ must be set before then, as
  // LLVMFuzzerInitialize does.
  static const Calendar calendar = Calendar::current();
  const std::string_view text = fuzz::bytes(data, size);
  const auto snapshots = parseSnapshotDates(text, calendar);
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    const LocalSnapshot& snapshot = snapshots[i];
    // Newest first, with equal dates allowed.
    if (i > 0) FUZZ_CHECK(snapshots[i - 1].date() >= snapshot.date());
    // The stamp must occur in the input letter for letter: a skipped wall time moved to another
    // stamp would fail here.
    FUZZ_CHECK(text.find(snapshot.stamp()) != std::string_view::npos);
    const auto reread = LocalSnapshot::fromStamp(snapshot.stamp(), calendar);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(*reread == snapshot);
    FUZZ_CHECK(snapshot.name() == "com.apple.TimeMachine." + snapshot.stamp() + ".local");
  }
  return 0;
}
