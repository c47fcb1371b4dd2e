#include "agent/cleanup.h"

#include <functional>
#include <string>

namespace quillon {

namespace {

std::optional<std::string> summaryOf(const CleanupResult& result,
                                     const std::function<std::string(std::int64_t)>& sizeText) {
  std::vector<std::string> sentences;
  if (result.deleted.size() == 1) {
    sentences.push_back("Deleted 1 local snapshot");
  } else if (result.deleted.size() > 1) {
    sentences.push_back("Deleted " + std::to_string(result.deleted.size()) + " local snapshots");
  }
  if (result.thinnedBytes) {
    sentences.push_back("Asked macOS to free " + sizeText(*result.thinnedBytes) + " from snapshots");
  }
  if (sentences.empty()) return std::nullopt;
  std::string text = sentences.front();
  for (std::size_t i = 1; i < sentences.size(); ++i) text += ". " + sentences[i];
  return text;
}

}  // namespace

std::optional<std::string> CleanupResult::summary(const Renderings& renderings) const {
  return summaryOf(*this, [&renderings](std::int64_t bytes) { return renderings.fileSize(bytes); });
}

std::optional<std::string> CleanupResult::summary(CleanupEnvironment& environment) const {
  return summaryOf(*this, [&environment](std::int64_t bytes) { return environment.renderings().fileSize(bytes); });
}

namespace {

// Deletes and thins; stops at the first failure, which goes into `errors`.
void act(const SnapshotPolicy& policy, Instant now, bool dryRun, CleanupEnvironment& environment,
         const Calendar& calendar, CleanupResult& result) {
  const auto snapshots = environment.snapshots(calendar);
  if (!snapshots) {
    result.errors.push_back(snapshots.error().description);
    return;
  }
  for (const LocalSnapshot& snapshot : snapshotsToDelete(*snapshots, policy, now)) {
    if (!dryRun) {
      if (const auto deleted = environment.deleteSnapshot(snapshot); !deleted) {
        result.errors.push_back(deleted.error().description);
        return;
      }
    }
    result.deleted.push_back(snapshot);
  }
  // The free space matters only to the free-space rule.
  if (!policy.keepsFreeSpace) return;
  const auto disk = environment.startupDisk();
  if (!disk) return;
  // A goal the disk cannot hold is a slip (a unit, a digit too many), never
  // a wish to lose every snapshot: it is said in the log, not acted on.
  if (!freeSpaceGoalFits(policy, disk->total)) {
    result.errors.push_back("keeping " + std::to_string(policy.minFreeGB) + " GB free is more than the startup disk holds (" +
                            environment.renderings().fileSize(disk->total) + "), so no space was asked for");
    return;
  }
  const auto amount = bytesToThin(disk->free, policy);
  if (!amount) return;
  if (!dryRun) {
    if (const auto thinned = environment.thin(*amount); !thinned) {
      result.errors.push_back(thinned.error().description);
      return;
    }
  }
  result.thinnedBytes = amount;
}

}  // namespace

CleanupResult Agent::cleanUp(const SnapshotPolicy& policy, Instant now, const Store& store, bool dryRun,
                             CleanupEnvironment& environment, const Calendar& calendar) {
  CleanupResult result;
  act(policy, now, dryRun, environment, calendar, result);
  if (dryRun) return result;

  if (const auto summary = result.summary(environment)) store.log(ActivityEntry::Kind::cleanup, *summary);
  for (const std::string& error : result.errors) {
    const std::string message = "Snapshot cleanup failed: " + error;
    // A failure that repeats tick after tick is logged once, as long as
    // nothing else was logged in between.
    const auto newest = store.activity(1);
    if (!newest.empty() && newest.front().message == message) continue;
    store.log(ActivityEntry::Kind::error, message);
  }
  return result;
}

}  // namespace quillon
