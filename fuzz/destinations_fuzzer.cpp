// What "tmutil destinationinfo -X" prints, in XML or binary form.
#include "plist_forms.h"
#include "timemachine/destination.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const std::string_view input = fuzz::bytes(data, size);
  const auto destinations = parseDestinations(input);
  if (!destinations) return 0;
  for (const Destination& destination : *destinations) {
    // A "Local" destination is ready only when it has a mount point; one of another kind counts as
    // ready without it.
    FUZZ_CHECK(destination.isReady() == (destination.kind != "Local" || destination.mountPoint.has_value()));
  }

  const auto binary = fuzz::binaryForm(input);
  // Input without a usable binary form ends the run here, with no property failed.
  if (!binary) return 0;
  const auto again = parseDestinations(*binary);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(*again == *destinations);
  return 0;
}
