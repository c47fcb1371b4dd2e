// Zone files of the tz database (TZif), the footer's TZ string and zone
// names: whatever the bytes, the readers end, and what they accept keeps the
// bounds the calendar relies on.
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "util/tzif.h"
#include "util/zone_offsets.h"

namespace {

// Instants spread over the whole range the calendar asks about, and the
// seconds either side of each transition.
void checkOffsets(const quillon::ZoneHistory& history, const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const auto bounded = [](std::int64_t offset) { return offset > -86400 && offset < 86400; };
  for (std::size_t i = 0; i + 8 <= size && i < 64; i += 8) {
    std::int64_t second = 0;
    std::memcpy(&second, data + i, sizeof second);
    second %= 10'000'000'000'000;
    FUZZ_CHECK(bounded(historyOffset(history, second)));
  }
  for (std::size_t i = 0; i < history.transitions.size(); ++i) {
    const auto& transition = history.transitions[i];
    FUZZ_CHECK(i == 0 || history.transitions[i - 1].at < transition.at);
    FUZZ_CHECK(bounded(transition.offset));
    if (!history.after || i + 1 < history.transitions.size()) {
      FUZZ_CHECK(historyOffset(history, transition.at) == transition.offset);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const std::string_view bytes = fuzz::bytes(data, size);

  if (const auto history = readTzif(bytes)) checkOffsets(*history, data, size);

  if (const auto rule = readPosixZoneRule(bytes)) {
    for (const std::int64_t second : {-4'000'000'000LL, 0LL, 1'800'000'000LL, 4'000'000'000LL, 300'000'000'000LL}) {
      const std::int64_t offset = ruleOffset(*rule, second);
      FUZZ_CHECK(offset == rule->standardOffset || (rule->daylight && offset == rule->daylight->offset));
    }
  }

  // A name let through to the zone folder stays inside it.
  const std::string name(bytes);
  if (checkZoneName(name)) {
    FUZZ_CHECK(!name.empty() && name.front() != '/' && name.find("//") == std::string::npos);
    FUZZ_CHECK(name != ".." && !name.starts_with("../") && name.find("/../") == std::string::npos &&
               !name.ends_with("/.."));
    FUZZ_CHECK(name.find('\0') == std::string::npos);
  }
  if (const auto fixed = fixedZoneOffset(name); fixed && *fixed)
    FUZZ_CHECK(**fixed >= -18 * 3600 && **fixed <= 18 * 3600);
  return 0;
}
