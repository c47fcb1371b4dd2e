/*
 * Puts settings and registration states into single lines of English. scheduleLine and policyLine
 * build theirs from clauses, with the helpers above them supplying plurals, lists and weekdays,
 * while the registration functions ask the service manager and map its answer to fixed texts.
 * Numbers out of range are shown as they are stored, neither corrected nor rejected, so a person
 * can see what a setting really holds. Nothing is kept between calls.
 */
#include "companion/render.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "agent/launch_agent.h"
#include "util/civil_date.h"

namespace quillon::companion {

namespace {

// Only 1 takes the bare unit: 0 gives "0 hours".
std::string counted(std::int64_t count, const std::string& unit) {
  return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
}

// `last` replaces the comma before the final part: three times with " and " give "09:00, 12:00 and
// 18:00". No parts give an empty text, so callers word that case themselves.
std::string joined(const std::vector<std::string>& parts, const std::string& last) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += i + 1 == parts.size() ? last : ", ";
    text += parts[i];
  }
  return text;
}

std::string weekdaysText(const std::set<std::int64_t>& weekdays) {
  // Needs exactly 1 to 7; with a stray 9 among them the days are listed one by one.
  if (weekdays == std::set<std::int64_t>{1, 2, 3, 4, 5, 6, 7}) return "every day";
  std::vector<std::string> days;
  for (const std::int64_t day : weekdays) {
    // The range is checked before the cast, since day 0 would become a huge index. Numbers outside
    // it appear as digits.
    days.push_back(day >= 1 && day <= 7 ? std::string(kWeekdayAbbreviations[static_cast<std::size_t>(day - 1)])
                                        : std::to_string(day));
  }
  if (days.empty()) return "on no day";
  return "on " + joined(days, ", ");
}

}  // namespace

std::string timeOfDayText(const TimeOfDay& time) {
  const auto twoDigits = [](std::int64_t number) {
    const std::string digits = std::to_string(number);
    // Hour 9 and minute 5 give "09:05", while 25 and -1 stay as they are.
    return number >= 0 && number < 10 ? "0" + digits : digits;
  };
  return twoDigits(time.hour) + ":" + twoDigits(time.minute);
}

std::string scheduleLine(const BackupSchedule& schedule) {
  if (!schedule.isEnabled) return "off";
  std::string line;
  if (schedule.mode == BackupSchedule::Mode::interval) {
    line = schedule.intervalHours == 1 ? "every hour" : "every " + counted(schedule.intervalHours, "hour");
  } else if (schedule.times.empty()) {
    // The weekdays are left out, as they mean nothing without a time.
    line = "at no time of day";
  } else {
    std::vector<std::string> times;
    for (const TimeOfDay& time : schedule.times) times.push_back(timeOfDayText(time));
    line = "at " + joined(times, " and ") + " " + weekdaysText(schedule.weekdays);
  }
  // The conditions apply in both modes, and each brings its own comma, so any combination of them
  // reads well.
  if (schedule.requiresPower) line += ", on mains power only";
  if (schedule.waitsForIdle) line += ", when idle for " + counted(schedule.idleMinutes, "minute");
  if (schedule.hasQuietHours) {
    line += ", not between " + timeOfDayText(schedule.quietStart) + " and " + timeOfDayText(schedule.quietEnd);
  }
  return line;
}

std::string policyLine(const SnapshotPolicy& policy) {
  std::vector<std::string> limits;
  if (policy.limitsCount) limits.push_back("keep at most " + counted(policy.maxCount, "snapshot"));
  if (policy.limitsAge) limits.push_back("none older than " + counted(policy.maxAgeHours, "hour"));
  if (policy.keepsFreeSpace) limits.push_back("keep " + std::to_string(policy.minFreeGB) + " GB free");
  const std::string rules = limits.empty() ? "no limits" : joined(limits, ", ");
  // A policy that is off still shows its limits: a maxCount of 5 gives "off (when on: keep at most
  // 5 snapshots)".
  return (policy.isEnabled ? "on: " : "off (when on: ") + rules + (policy.isEnabled ? "" : ")");
}

std::string dateText(const std::optional<Instant>& at, const Renderings& renderings) {
  return at ? renderings.shortDateTime(*at) : "never";
}

std::string registrationName(const ServiceManager& service) {
  // Availability comes first: the status is asked only where there is a service manager.
  if (!service.isAvailable()) return "unavailable";
  switch (service.status()) {
    case ServiceStatus::notRegistered:
      return "notRegistered";
    case ServiceStatus::enabled:
      return "enabled";
    case ServiceStatus::requiresApproval:
      return "requiresApproval";
    case ServiceStatus::notFound:
      return "notFound";
  }
  // The switch has no default, which lets a compiler point out an enumerator without a case. A
  // status outside the enumerators ends up here and is shown by its number.
  return "unknown (" + std::to_string(static_cast<long>(service.status())) + ")";
}

// Goes through the same states as registrationName, so a new ServiceStatus needs a case in both.
std::string registrationText(const ServiceManager& service) {
  if (!service.isAvailable()) return "unavailable: there is no service manager on this system";
  switch (service.status()) {
    case ServiceStatus::notRegistered:
      return "not registered (quillon register starts it)";
    case ServiceStatus::enabled:
      return "registered and enabled";
    case ServiceStatus::requiresApproval:
      return "registered, waiting for your approval: allow Quillon in System Settings > General > Login Items";
    case ServiceStatus::notFound:
      return "not found: the service manager can't find " + std::string(LaunchAgent::plistName);
  }
  return "in a state this version doesn't know (" + std::to_string(static_cast<long>(service.status())) + ")";
}

}  // namespace quillon::companion
