#include "timemachine/time_machine.h"

#include "util/file_io.h"
#include "util/utf8.h"

namespace quillon::TimeMachine {
namespace {

// The preferences file lists every destination's snapshot dates and
// exclusions, some hundred KB on a machine backed up for years; the bound,
// that of the tool's output, only keeps out a file that no reader should
// take whole.
constexpr std::size_t kPreferencesLimit = 16 * 1024 * 1024;

Expected<std::string> runTool(const Setup& setup, const std::vector<std::string>& arguments) {
  ChildNotice notice;
  if (setup.whileWaiting) notice = {waitingNoticeAfter, [&] { setup.whileWaiting(arguments.front()); }};
  return run(setup.toolPath, arguments, setup.timeLimit, BuildLocations::toolOutputLimit, notice);
}

// A command whose output nobody reads: only its success counts.
Expected<void> command(const Setup& setup, const std::vector<std::string>& arguments) {
  const auto output = runTool(setup, arguments);
  if (!output) return std::unexpected(output.error());
  return {};
}

}  // namespace

Expected<BackupStatus> status(const Setup& setup) {
  const auto output = runTool(setup, {"status", "-X"});
  if (!output) return std::unexpected(output.error());
  return parseStatus(*output);
}

Expected<std::vector<Destination>> destinations(const Setup& setup) {
  const auto output = runTool(setup, {"destinationinfo", "-X"});
  if (!output) return std::unexpected(output.error());
  return parseDestinations(*output);
}

Expected<TimeMachinePreferences> preferences(const Setup& setup) {
  const auto content = readFile(setup.preferencesPath, kPreferencesLimit);
  if (!content) return std::unexpected(content.error());
  return parsePreferences(*content);
}

Expected<std::vector<LocalSnapshot>> snapshots(const Calendar& calendar, const Setup& setup) {
  const auto output = runTool(setup, {"listlocalsnapshotdates", "/"});
  if (!output) return std::unexpected(output.error());
  return parseSnapshotDates(decodeUtf8Replacing(*output), calendar);
}

Expected<void> deleteSnapshot(const LocalSnapshot& snapshot, const Setup& setup) {
  return command(setup, {"deletelocalsnapshots", snapshot.stamp()});
}

Expected<void> startBackup(const Setup& setup) { return command(setup, {"startbackup", "--auto"}); }

Expected<void> stopBackup(const Setup& setup) { return command(setup, {"stopbackup"}); }

Expected<void> thin(std::int64_t bytes, const Setup& setup) {
  return command(setup, {"thinlocalsnapshots", "/", std::to_string(bytes), "4"});
}

}  // namespace quillon::TimeMachine
