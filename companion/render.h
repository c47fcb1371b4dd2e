#pragma once

#include <optional>
#include <string>

#include "agent/service_manager.h"
#include "schedule/backup_schedule.h"
#include "snapshots/snapshot_policy.h"
#include "region/renderings.h"
#include "util/instant.h"

// Renderings of the settings and the registration for people: English words,
// times and dates as the user's renderings show them.
namespace quillon::companion {

// "12:30 PM" in en_US, "12:30" in de_DE; a time no clock shows as "25:00".
std::string timeOfDayText(const TimeOfDay& time, const Renderings& renderings);

// The schedule in one line: "off", "every 4 hours", "at 9:00 AM and 6:00 PM
// on Mon, Wed, Fri", then its conditions: ", on mains power only", ...
std::string scheduleLine(const BackupSchedule& schedule, const Renderings& renderings);

// The snapshot policy in one line: "off", or its limits in words.
std::string policyLine(const SnapshotPolicy& policy);

// The short date and time, or "never" when absent.
std::string dateText(const std::optional<Instant>& at, const Renderings& renderings);

// "5 minutes", "3 hours", "2 days": the largest whole unit of a duration.
std::string ageText(double seconds);

// The registration's stored name ("notRegistered", ..., "unavailable") and
// its meaning in words.
std::string registrationName(const ServiceManager& service);
std::string registrationText(const ServiceManager& service);

}  // namespace quillon::companion
