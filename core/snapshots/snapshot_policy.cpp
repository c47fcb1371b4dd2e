#include "snapshots/snapshot_policy.h"

#include <algorithm>

#include "util/saturating.h"

namespace quillon {

Expected<SnapshotPolicy> SnapshotPolicy::fromJson(const Json& value) {
  if (!value.is_object()) return std::unexpected(json::typeMismatch("snapshots", "an object"));
  return json::readMembers(value, snapshotPolicyMembers, json::PlainReader());
}

Json toJson(const SnapshotPolicy& policy) {
  return json::writeMembers(policy, snapshotPolicyMembers, json::PlainWriter());
}

std::vector<LocalSnapshot> snapshotsToDelete(std::vector<LocalSnapshot> snapshots, const SnapshotPolicy& policy,
                                             Instant now) {
  std::stable_sort(snapshots.begin(), snapshots.end(),
                   [](const LocalSnapshot& a, const LocalSnapshot& b) { return a.date() > b.date(); });
  const double maxAgeSeconds = static_cast<double>(policy.maxAgeHours) * 3600.0;
  std::vector<LocalSnapshot> condemned;
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    // A negative maxCount keeps nothing, like 0.
    const bool overCount =
        policy.limitsCount && (policy.maxCount < 0 || i >= static_cast<std::uint64_t>(policy.maxCount));
    const bool tooOld = !overCount && policy.limitsAge && now - snapshots[i].date() > maxAgeSeconds;
    if (overCount || tooOld) condemned.push_back(snapshots[i]);
  }
  return condemned;
}

// minFreeGB comes from a hand-editable file, so its product with 10^9 can
// leave the 64-bit range. It saturates rather than overflowing: a target too
// large to count in bytes asks for as much as can be asked (INT64_MAX less
// what is free), which keeps the rule monotonic - a larger minimum never asks
// for less - and gives the system a request it can only answer by thinning
// what it can. A hugely negative minimum saturates the other way and is met by
// any free space.
std::optional<std::int64_t> bytesToThin(std::int64_t freeBytes, const SnapshotPolicy& policy) {
  if (!policy.keepsFreeSpace) return std::nullopt;
  const std::int64_t target = saturatingMultiply(policy.minFreeGB, 1'000'000'000);
  if (freeBytes >= target) return std::nullopt;
  return saturatingSubtract(target, freeBytes);
}

bool freeSpaceGoalFits(const SnapshotPolicy& policy, std::int64_t capacityBytes) {
  return saturatingMultiply(policy.minFreeGB, 1'000'000'000) <= capacityBytes;
}

}  // namespace quillon
