#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "snapshots/local_snapshot.h"
#include "snapshots/snapshot_policy.h"
#include "store/store.h"
#include "system/disk_space.h"
#include "region/renderings.h"
#include "util/calendar.h"
#include "util/error.h"
#include "util/instant.h"

namespace quillon {

class CleanupEnvironment;

// What one cleanup run did (or, in a dry run, would do).
struct CleanupResult {
  std::vector<LocalSnapshot> deleted;       // in the order of deletion
  std::optional<std::int64_t> thinnedBytes; // asked of the system; absent when no request succeeded
  std::vector<std::string> errors;          // a run stops at its first failure: at most one

  // "Deleted 2 local snapshots. Asked macOS to free 1 GB from snapshots", the
  // size in the file-size style of `renderings`; absent when nothing was done.
  std::optional<std::string> summary(const Renderings& renderings) const;
  // The same, asking `environment` for its renderings only when a size is to
  // be rendered: the user's region is read from their preferences on the
  // Mac, and most runs render none.
  std::optional<std::string> summary(CleanupEnvironment& environment) const;

  bool operator==(const CleanupResult&) const = default;
};

// What a cleanup run needs from outside the process. Production wires it to
// Time Machine's tool and the startup-disk probe; tests fill it with fakes.
class CleanupEnvironment {
 public:
  virtual ~CleanupEnvironment() = default;

  // The local snapshots, their stamps read with `calendar`.
  virtual Expected<std::vector<LocalSnapshot>> snapshots(const Calendar& calendar) = 0;
  virtual Expected<void> deleteSnapshot(const LocalSnapshot& snapshot) = 0;
  virtual Expected<void> thin(std::int64_t bytes) = 0;
  virtual std::optional<DiskSpace> startupDisk() = 0;
  // What renders for the user (sizes here): made once, on the first call.
  virtual const Renderings& renderings() = 0;
};

namespace Agent {

// Lists the local snapshots (their stamps read with the tick's `calendar`),
// deletes those the count and age limits condemn
// (newest first), asks the system to free space when the startup disk holds
// less than the policy's minimum (a minimum above the disk's capacity is a
// failure, and nothing is asked), and logs the summary and the failure. The
// same failure is not logged twice in a row. A dry run deletes, thins and
// logs nothing. Never fails: failures are in the result's `errors`.
CleanupResult cleanUp(const SnapshotPolicy& policy, Instant now, const Store& store, bool dryRun,
                      CleanupEnvironment& environment, const Calendar& calendar);

}  // namespace Agent

}  // namespace quillon
