// state.json, which another process may have half-written or edited.
#include "json_record.h"
#include "store/agent_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  fuzz::checkRoundTrip<AgentState>(fuzz::bytes(data, size), [](const AgentState& state) { return toJson(state); });
  return 0;
}
