#include "timemachine/tool_runner.h"

#include <filesystem>

#include "timemachine/time_machine_error.h"
#include "util/unicode_text.h"
#include "util/utf8.h"

namespace quillon {
namespace {

std::string failureMessage(const std::string& path, const ChildOutcome& outcome) {
  // The stream is chosen on its raw bytes: standard error holding a lone
  // line break still wins over standard output.
  const std::string& chosen = outcome.standardError.empty() ? outcome.standardOutput : outcome.standardError;
  const std::string decoded = decodeUtf8Replacing(chosen);
  const std::string_view trimmed = trimWhiteSpace(decoded);
  if (!trimmed.empty()) return cutToLimit(trimmed, toolMessageLimit);
  return std::filesystem::path(path).filename().string() + " exited with " + std::to_string(outcome.status);
}

}  // namespace

Expected<std::string> run(const std::string& path, const std::vector<std::string>& arguments,
                          ChildTimeLimit limit, std::size_t outputLimit) {
  auto outcome = runChild(path, arguments, limit, outputLimit);
  if (!outcome) return std::unexpected(outcome.error());
  if (outcome->status != 0) return failure(TimeMachineError{failureMessage(path, *outcome)});
  return std::move(outcome->standardOutput);
}

}  // namespace quillon
