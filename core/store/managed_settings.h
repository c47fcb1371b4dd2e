#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/quillon_settings.h"
#include "store/settings_check.h"
#include "util/json.h"
#include "util/property_list.h"

namespace quillon {

// The settings an organization forces on this machine, which take
// precedence over the person's own everywhere, though "settings.json" never
// holds them: when they go, the person's values come back.
//
// They are written flat, one member per key of the key table, named by its
// path ("schedule.intervalHours"), its value in the form that member has in
// settings.json (a number, true or false, a text, an array, an object with
// "hour" and "minute"). On Linux they are the JSON object of a system file
// (BuildLocations::managedSettingsPath); on the Mac, the same keys forced by
// a configuration profile in the agent's preference domain (agentIdentifier).
struct ManagedSettings {
  // The forced values at `paths`; every other field is the default and
  // means nothing.
  QuillonSettings values{};
  // The paths forced, in the key table's order.
  std::vector<std::string> paths{};

  bool manages(std::string_view path) const;
  bool empty() const { return paths.empty(); }
  // `settings` with the forced values in place of its own.
  QuillonSettings appliedTo(QuillonSettings settings) const;

  bool operator==(const ManagedSettings&) const = default;
};

// What was read of the organization's settings: where they came from, the
// values in force, and why anything was ignored: a value of the wrong form
// or out of range, or an unknown key (`where` is its path), or the whole
// source refused (`where` empty, or the place of a JSON syntax error: a file
// of the wrong owner, a text that is not JSON).
// Every value in `forced` passed the checks of its own key.
struct ManagedReading {
  std::string source{};  // the file, or the preference domain; empty for a text
  ManagedSettings forced{};
  std::vector<SettingsProblem> problems{};

  bool operator==(const ManagedReading&) const = default;
};

// The forced values of a JSON text of flat keys (the Linux file's form).
ManagedReading parseManagedSettings(std::string_view jsonText);
// The same of a parsed document: anything but an object is refused whole.
ManagedReading managedSettingsOf(const Json& document);

// One key as the Mac's preferences answered it: whether it was forced when
// asked before and after its value was copied, and the value (absent when
// there was none; empty data when the walk refused it).
struct ForcedPreference {
  std::string key;
  bool forcedBefore = false;
  std::optional<PropertyList> value;
  bool forcedAfter = false;
};

// The forced values of the Mac's answers. A key counts only when both
// answers say forced (the two calls are not one snapshot, and a profile may
// come or go between them); a value that is no JSON value of a setting (a
// real number that is not whole, a date, data) is a problem of its key.
ManagedReading managedSettingsOf(const std::vector<ForcedPreference>& answers);

// The system's managed settings, read now: the Linux file (see
// readManagedSettingsFile), or the Mac's forced preferences. No source is
// no managed settings.
ManagedReading systemManagedSettings();

// A problem as people read it: "SOURCE: WHERE: WHAT (allowed: ...)".
std::string managedProblemText(const ManagedReading& reading, const SettingsProblem& problem);

// The message of a refused change of a managed key.
std::string managedRefusal(std::string_view path);

}  // namespace quillon
