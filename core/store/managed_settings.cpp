/*
 * Reads the settings that an organization forces, and lays them over a person's own. A JSON text,
 * or the Mac's answers once converted, becomes one flat document, and each known key in it is then
 * tried alone against default settings. A value that passes is copied into the forced values and
 * its path recorded; one that fails becomes a problem and leaves the other keys untouched. The
 * list of paths is what gives the forced values meaning, so the two must change together.
 */
#include "store/managed_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "store/setting_keys.h"
#include "util/nearest_name.h"

namespace quillon {

namespace {

// Copies the field that `key` names from `from` to `to`.
void copyField(const SettingKey& key, const QuillonSettings& from, QuillonSettings& to) {
  // The key's accessor takes settings it may change, so a constant source has to be copied first.
  // The same accessor serves both sides, so the pointer set in `in` is the one set in `out`.
  QuillonSettings source = from;
  const SettingField in = key.field(source);
  const SettingField out = key.field(to);
  if (in.flag) *out.flag = *in.flag;
  if (in.integer) *out.integer = *in.integer;
  if (in.mode) *out.mode = *in.mode;
  if (in.time) *out.time = *in.time;
  if (in.times) *out.times = *in.times;
  if (in.weekdays) *out.weekdays = *in.weekdays;
}

bool isUnderKey(std::string_view where, std::string_view path) {
  // The character after the path must open a deeper part: "schedule.times[0]" is under
  // "schedule.times", while a longer member name that merely begins alike is not. The size test
  // keeps that index within the text.
  return where == path || (where.starts_with(path) && where.size() > path.size() &&
                           (where[path.size()] == '.' || where[path.size()] == '['));
}

SettingsProblem ignored(SettingsProblem problem) {
  problem.what += "; the organization's value is ignored";
  return problem;
}

// The settings with `value` at `key`, read by the file's own reader; the
// problems of its form, and those of its range that checkSettings finds
// under the key itself (a value that is wrong whatever the other keys
// hold). Settings of other keys that only a combination makes wrong (a
// calendar schedule without times) are the person's check's to name.
std::vector<SettingsProblem> valueProblems(const SettingKey& key, const Json& value, QuillonSettings& into) {
  std::vector<SettingsProblem> problems = memberShapeProblems(key, value);
  if (!problems.empty()) return problems;
  // The defaults supply both groups, which the reader requires, so a failure to read can come only
  // from the value put in here.
  Json document = toJson(QuillonSettings());
  document[std::string(key.group)][std::string(key.member)] = value;
  auto read = QuillonSettings::fromJson(document);
  if (!read) return {{key.path(), read.error().description, std::string(key.allowed)}};
  for (const SettingsProblem& problem : checkSettings(*read)) {
    if (isUnderKey(problem.where, key.path())) problems.push_back(problem);
  }
  // Copied only once no problem is left, so a refused value never reaches `into`.
  if (problems.empty()) copyField(key, *read, into);
  return problems;
}

std::string unknownKeyText(std::string_view path) {
  std::vector<std::string> paths;
  for (const SettingKey& known : settingKeys) paths.push_back(known.path());
  // The views point into `paths`, so they are taken after it is full; a string added later could
  // move the others and leave the views dangling.
  const std::vector<std::string_view> names(paths.begin(), paths.end());
  std::string text = "there is no such setting";
  if (const auto nearest = nearestName(path, names)) text += " (did you mean " + std::string(*nearest) + "?)";
  return text + "; it is ignored";
}

// A value of the Mac's preferences in the JSON form of settings.json;
// absent for one that no member has (a date, data, a real number that is
// not whole, which the JSON form would take for an integer).
std::optional<Json> jsonOf(const PropertyList& value) {
  if (const auto* flag = value.as<bool>()) return Json(*flag);
  if (const auto* integer = value.as<std::int64_t>()) return Json(*integer);
  if (const auto* text = value.as<std::string>()) return Json(*text);
  if (const auto* real = value.as<double>()) {
    // 24.0 passes and 2.5 does not. Infinity equals its own truncation, so it needs the separate
    // test.
    if (!std::isfinite(*real) || std::trunc(*real) != *real) return std::nullopt;
    return Json(*real);
  }
  if (const auto* array = value.as<PropertyList::Array>()) {
    Json items = Json::array();
    for (const PropertyList& item : *array) {
      auto converted = jsonOf(item);
      // One item without a JSON form refuses the whole array; dropping it would put in force a
      // list that the organization did not write.
      if (!converted) return std::nullopt;
      items.push_back(std::move(*converted));
    }
    return items;
  }
  if (const auto* dictionary = value.as<PropertyList::Dictionary>()) {
    Json object = Json::object();
    for (const auto& [name, item] : *dictionary) {
      auto converted = jsonOf(item);
      if (!converted) return std::nullopt;
      object[name] = std::move(*converted);
    }
    return object;
  }
  return std::nullopt;
}

}  // namespace

bool ManagedSettings::manages(std::string_view path) const { return std::ranges::find(paths, path) != paths.end(); }

// Only the listed paths are copied, since a default in any other field of `values` would overwrite
// the person's choice.
QuillonSettings ManagedSettings::appliedTo(QuillonSettings settings) const {
  for (const std::string& path : paths) {
    if (const SettingKey* key = settingKeyNamed(path)) copyField(*key, values, settings);
  }
  return settings;
}

ManagedReading managedSettingsOf(const Json& document) {
  ManagedReading reading;
  if (!document.is_object()) {
    reading.problems.push_back(
        {"", "the organization's settings are not an object of settings keys, so none of them is used", ""});
    return reading;
  }
  // Member names are looked up whole and flat, so a nested {"schedule": {...}} is reported as an
  // unknown key "schedule".
  for (const auto& [name, value] : document.items()) {
    if (settingKeyNamed(name) == nullptr) reading.problems.push_back({name, unknownKeyText(name), ""});
  }
  // Walking the table, not the document, gives `paths` the table's order however the members were
  // written.
  for (const SettingKey& key : settingKeys) {
    const auto found = document.find(key.path());
    if (found == document.end()) continue;
    const auto problems = valueProblems(key, *found, reading.forced.values);
    if (problems.empty()) {
      reading.forced.paths.push_back(key.path());
    } else {
      for (const SettingsProblem& problem : problems) reading.problems.push_back(ignored(problem));
    }
  }
  return reading;
}

ManagedReading parseManagedSettings(std::string_view jsonText) {
  const auto document = parseJson(jsonText);
  if (!document) {
    SettingsProblem problem = jsonSyntaxProblem(jsonText);
    problem.what += ", so none of the organization's settings is used";
    return {.problems = {std::move(problem)}};
  }
  return managedSettingsOf(*document);
}

// Reduces the answers to the flat document that the other overload reads, so both sources pass the
// same checks.
ManagedReading managedSettingsOf(const std::vector<ForcedPreference>& answers) {
  Json document = Json::object();
  std::vector<SettingsProblem> unreadable;
  for (const ForcedPreference& answer : answers) {
    if (!answer.forcedBefore || !answer.forcedAfter || !answer.value) continue;
    if (auto value = jsonOf(*answer.value)) {
      document[answer.key] = std::move(*value);
    } else {
      unreadable.push_back(
          {answer.key, "the profile's value is no value of a setting; the organization's value is ignored",
           settingKeyNamed(answer.key) ? std::string(settingKeyNamed(answer.key)->allowed) : std::string()});
    }
  }
  // This call starts a new reading, so the problems found during conversion are kept aside and
  // added after its own.
  ManagedReading reading = managedSettingsOf(document);
  reading.problems.insert(reading.problems.end(), unreadable.begin(), unreadable.end());
  return reading;
}

// An empty source, place or allowed text is left out together with its punctuation.
std::string managedProblemText(const ManagedReading& reading, const SettingsProblem& problem) {
  std::string text = reading.source.empty() ? std::string() : reading.source + ": ";
  if (!problem.where.empty()) text += problem.where + ": ";
  text += problem.what;
  if (!problem.allowed.empty()) text += " (allowed: " + problem.allowed + ")";
  return text;
}

std::string managedRefusal(std::string_view path) {
  return std::string(path) + " is set by your organization and can't be changed here";
}

}  // namespace quillon
