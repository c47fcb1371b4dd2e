#pragma once

#include <optional>
#include <string>

#include "agent/service_manager.h"
#include "region/renderings.h"
#include "schedule/backup_schedule.h"
#include "snapshots/snapshot_policy.h"
#include "util/instant.h"

// Renderings of the settings and the registration for people: English words,
// dates as the user's renderings show them.
namespace quillon::companion {

// A time of the settings as they are typed and listed: "09:00", "18:30";
// one no clock shows as it stands, "25:00".
std::string timeOfDayText(const TimeOfDay& time);

// The schedule in one line, wholly in English and in the settings' own forms
// (the line describes what `set` takes and `settings` lists, and the
// locale's times or weekday names would stand in an English sentence):
// "off", "every 4 hours", "at 09:00 and 18:00 on Mon, Wed, Fri", then its
// conditions: ", on mains power only", ...
std::string scheduleLine(const BackupSchedule& schedule);

// The snapshot policy in one line: "off", or its limits in words.
std::string policyLine(const SnapshotPolicy& policy);

// The short date and time, or "never" when absent.
std::string dateText(const std::optional<Instant>& at, const Renderings& renderings);

// The registration's stored name ("notRegistered", ..., "unavailable") and
// its meaning in words.
std::string registrationName(const ServiceManager& service);
std::string registrationText(const ServiceManager& service);

}  // namespace quillon::companion
