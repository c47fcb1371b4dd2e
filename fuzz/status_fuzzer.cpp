// What "tmutil status -X" prints, in XML or binary form.
#include "plist_forms.h"
#include "timemachine/backup_status.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const std::string_view input = fuzz::bytes(data, size);
  const auto status = parseStatus(input);
  if (!status) return 0;
  // A NaN fails both comparisons, so a fraction that is present must be a real number from 0 to 1.
  if (status->fraction) FUZZ_CHECK(*status->fraction >= 0 && *status->fraction <= 1);

  const auto binary = fuzz::binaryForm(input);
  if (!binary) return 0;
  const auto again = parseStatus(*binary);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->running == status->running);
  FUZZ_CHECK(again->phase == status->phase);
  FUZZ_CHECK(fuzz::sameNumber(again->fraction, status->fraction));
  // Nothing above rules out NaN here, and plain == would call two NaNs different, so sameNumber
  // compares them.
  FUZZ_CHECK(fuzz::sameNumber(again->timeRemaining, status->timeRemaining));
  return 0;
}
