#include "timemachine/tool_runner.h"

#include <signal.h>

#include <filesystem>
#include <string_view>

#include "util/unicode_text.h"
#include "util/utf8.h"

namespace quillon {
namespace {

// The signals that end a program by themselves or at someone's request,
// named alike on every platform (their numbers differ).
std::string signalName(int number) {
  const struct {
    int number;
    const char* name;
  } names[] = {
      {SIGHUP, "Hangup"},
      {SIGINT, "Interrupt"},
      {SIGQUIT, "Quit"},
      {SIGILL, "Illegal instruction"},
      {SIGTRAP, "Trace trap"},
      {SIGABRT, "Abort"},
      {SIGFPE, "Floating-point exception"},
      {SIGKILL, "Killed"},
      {SIGBUS, "Bus error"},
      {SIGSEGV, "Segmentation fault"},
      {SIGSYS, "Bad system call"},
      {SIGPIPE, "Broken pipe"},
      {SIGALRM, "Alarm clock"},
      {SIGTERM, "Terminated"},
      {SIGXCPU, "CPU time limit exceeded"},
      {SIGXFSZ, "File size limit exceeded"},
  };
  for (const auto& entry : names) {
    if (entry.number == number) return entry.name;
  }
  return "signal " + std::to_string(number);
}

std::string failureMessage(const std::string& path, const ChildOutcome& outcome, ChildTimeLimit limit) {
  // The stream is chosen on its raw bytes: standard error holding a lone
  // line break still wins over standard output.
  const std::string& chosen = outcome.standardError.empty() ? outcome.standardOutput : outcome.standardError;
  const std::string decoded = decodeUtf8Replacing(chosen);
  const std::string_view trimmed = trimWhiteSpace(decoded);
  const std::string name = std::filesystem::path(path).filename().string();
  // What ended the tool comes first when it was not the tool's own choice:
  // a time-out or a signal says more than the words it left.
  std::string cause;
  if (outcome.timedOut) {
    cause = name + std::string(toolTimedOutWords) + toolLimitText(limit.terminateAfter);
  } else if (outcome.signaled) {
    cause = name + std::string(toolSignaledWords) + std::to_string(outcome.status) + " (" + signalName(outcome.status) +
            ")";
  }
  if (cause.empty()) {
    if (!trimmed.empty()) return cutToLimit(trimmed, toolMessageLimit);
    return name + " exited with " + std::to_string(outcome.status);
  }
  if (trimmed.empty()) return cause;
  return cutToLimit(cause + ": " + std::string(trimmed), toolMessageLimit);
}

}  // namespace

std::string toolLimitText(std::chrono::milliseconds limit) {
  const auto count = limit.count();
  if (count % 1000 == 0) return std::to_string(count / 1000) + " s";
  if (count % 100 == 0) return std::to_string(count / 1000) + "." + std::to_string(count % 1000 / 100) + " s";
  return std::to_string(count) + " ms";
}

Expected<std::string> run(const std::string& path, const std::vector<std::string>& arguments, ChildTimeLimit limit,
                          std::size_t outputLimit, const ChildNotice& notice) {
  auto outcome = runChild(path, arguments, limit, outputLimit, notice);
  if (!outcome) return std::unexpected(outcome.error());
  if (outcome->status != 0 || outcome->signaled || outcome->timedOut) {
    const Error::Kind kind = outcome->timedOut   ? Error::Kind::timedOut
                             : outcome->signaled ? Error::Kind::signaled
                                                 : Error::Kind::other;
    return failure(failureMessage(path, *outcome, limit), kind);
  }
  return std::move(outcome->standardOutput);
}

}  // namespace quillon
