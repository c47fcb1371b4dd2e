// settings.json as the companion application or a person may leave it.
#include "json_record.h"
#include "store/quillon_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  fuzz::checkRoundTrip<QuillonSettings>(fuzz::bytes(data, size),
                                        [](const QuillonSettings& settings) -> Expected<Json> { return toJson(settings); });
  return 0;
}
