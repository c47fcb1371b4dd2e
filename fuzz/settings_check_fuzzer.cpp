// settings.json as `quillon check`, `status`, `set` and `settings` read it:
// any bytes, of up to 64 KB (tools/fuzz.sh raises -max_len for this
// target), nested as deep as they like; the seeds nest a thousand deep.
#include "fuzz_check.h"
#include "store/settings_check.h"
#include "util/json.h"
#include "util/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const std::string_view text = fuzz::bytes(data, size);
  const SettingsReading reading = readSettings(text);

  // The check reads exactly what the agent reads.
  const auto document = parseJson(text);
  const auto agent = document ? valueOrNothing(QuillonSettings::fromJson(*document)) : std::nullopt;
  FUZZ_CHECK(reading.settings == agent);

  // Settings it cannot read come with at least one reason; settings it can
  // come with every doubt that checkSettings has about them, last.
  if (!reading.settings) {
    FUZZ_CHECK(!reading.problems.empty());
  } else {
    const auto doubts = checkSettings(*reading.settings);
    FUZZ_CHECK(reading.problems.size() >= doubts.size());
    FUZZ_CHECK(std::equal(doubts.begin(), doubts.end(), reading.problems.end() - static_cast<std::ptrdiff_t>(doubts.size())));
  }

  // What people read is text: from valid UTF-8 comes valid UTF-8, however a
  // value was cut short to be shown.
  if (isValidUtf8(text)) {
    for (const SettingsProblem& problem : reading.problems) {
      FUZZ_CHECK(!problem.what.empty());
      FUZZ_CHECK(isValidUtf8(problem.where) && isValidUtf8(problem.what) && isValidUtf8(problem.allowed));
    }
  }
  return 0;
}
