// The Time Machine preferences file, in binary or XML form.
#include "plist_forms.h"
#include "timemachine/time_machine_preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const std::string_view input = fuzz::bytes(data, size);
  const auto preferences = parsePreferences(input);
  if (!preferences) return 0;

  const auto binary = fuzz::binaryForm(input);
  if (!binary) return 0;
  const auto again = parsePreferences(*binary);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->autoBackup == preferences->autoBackup);
  FUZZ_CHECK(again->lastBackup.has_value() == preferences->lastBackup.has_value());
  // The library keeps dates as whole seconds and microseconds, so writing
  // and reading may move one by a microsecond.
  if (again->lastBackup) FUZZ_CHECK(std::fabs(*again->lastBackup - *preferences->lastBackup) <= 2e-6);
  return 0;
}
