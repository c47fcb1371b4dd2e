#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "snapshots/local_snapshot.h"
#include "util/error.h"
#include "util/instant.h"
#include "util/json.h"
#include "util/json_members.h"

namespace quillon {

// The user's limits on local snapshots: by count, by age and by free space on
// the startup volume. No field is range-checked; the functions below give a
// defined answer for any value.
struct SnapshotPolicy {
  bool isEnabled = false;  // whether the cleanup runs at all; the tick tests it
  bool limitsCount = true;
  std::int64_t maxCount = 3;  // how many of the newest snapshots survive the count limit
  bool limitsAge = true;
  std::int64_t maxAgeHours = 12;
  bool keepsFreeSpace = false;
  std::int64_t minFreeGB = 50;  // decimal gigabytes of 1000000000 bytes

  bool operator==(const SnapshotPolicy&) const = default;

  // Requires all seven members, each of its own JSON type; ignores others.
  static Expected<SnapshotPolicy> fromJson(const Json& value);
};

Json toJson(const SnapshotPolicy& policy);

// The policy's JSON form, member by member in the form's order: the one
// place that names them, for the reader, the writer and the settings' keys.
using SnapshotPolicyMember = json::Member<SnapshotPolicy, bool, std::int64_t>;
inline constexpr std::array<SnapshotPolicyMember, 7> snapshotPolicyMembers = {{
    {"isEnabled", &SnapshotPolicy::isEnabled},
    {"limitsCount", &SnapshotPolicy::limitsCount},
    {"maxCount", &SnapshotPolicy::maxCount},
    {"limitsAge", &SnapshotPolicy::limitsAge},
    {"maxAgeHours", &SnapshotPolicy::maxAgeHours},
    {"keepsFreeSpace", &SnapshotPolicy::keepsFreeSpace},
    {"minFreeGB", &SnapshotPolicy::minFreeGB},
}};

// The snapshots that the count and age limits condemn, newest first. Position
// counts from the newest (a stable order: equal instants keep their input
// order); a snapshot goes when its position is maxCount or more, or when it is
// strictly older than maxAgeHours at `now`. isEnabled plays no part.
std::vector<LocalSnapshot> snapshotsToDelete(std::vector<LocalSnapshot> snapshots, const SnapshotPolicy& policy,
                                             Instant now);

// How many bytes to ask the system to free so that `freeBytes` reaches
// minFreeGB; absent when the rule is off or already met. A minFreeGB beyond
// the 64-bit range of bytes saturates (see the definition).
std::optional<std::int64_t> bytesToThin(std::int64_t freeBytes, const SnapshotPolicy& policy);

// Whether minFreeGB fits on a volume of `capacityBytes`. A goal above the
// volume's capacity can never be met: asking the system for it thins away
// every local snapshot, and the next tick asks again.
bool freeSpaceGoalFits(const SnapshotPolicy& policy, std::int64_t capacityBytes);

}  // namespace quillon
