#pragma once

#include <optional>
#include <string>
#include <vector>

#include "agent/health.h"
#include "region/renderings.h"
#include "schedule/backup_schedule.h"

namespace quillon {

// One thing that needs a person: a stable code for programs, and a short
// text for people. The codes are a published form: man/quillon.1 and
// schemas/status.schema.json list them, and json_forms_test.py holds both
// lists to the codes given here; a code is never renamed or reused.
struct AttentionItem {
  std::string code;
  std::string text;

  bool operator==(const AttentionItem&) const = default;
};

// How old the last backup may grow before it needs attention while the
// schedule is on: three intervals of an interval schedule (a backup missed
// twice), eight days for a calendar schedule (a weekly one missed once, with
// a day to spare). Absent while the schedule is off.
std::optional<double> backupAgeLimit(const BackupSchedule& schedule);

// True when the tool says that a backup is running now. While it runs, the
// age of the last completed one is no warning.
bool backupRunning(const HealthFacts& facts);

// What needs attention, in this order and with these codes:
// "settingsUnreadable" (the agent cannot read settings.json and uses the
// defaults) or "settingsProblem" (it reads it, but a value is almost surely
// a mistake, or a member is ignored); "statusUnreadable" and
// "destinationsUnreadable" (the tool fails); "backupOverdue" (Time Machine's
// last backup is older than backupAgeLimit, or there is none, while the
// schedule is on and no backup runs) or "lastBackupUnknown" (the preferences cannot be read);
// "startsFailing" (the agent's latest start failed, with how many in a row
// and since when); "storeProblem" (one per problem of the store's folder);
// "pauseAhead" (a pause that starts after now, which holds nothing);
// "agentNotRegistered", "agentNeedsApproval" or "agentNotEnabled" (while
// the schedule or the snapshot policy is on, where there is a service
// manager). Dates are rendered by `renderings`.
std::vector<AttentionItem> attention(const HealthFacts& facts, const Renderings& renderings);

}  // namespace quillon
