// One line of activity.jsonl.
#include "json_record.h"
#include "store/activity_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const auto written = fuzz::checkRoundTrip<ActivityEntry>(fuzz::bytes(data, size),
                                                           [](const ActivityEntry& entry) { return toJson(entry); });
  // The log keeps one entry per line: an accepted entry writes out without a
  // line break of its own.
  if (written) FUZZ_CHECK(encodeCompact(*written).find('\n') == std::string::npos);
  return 0;
}
