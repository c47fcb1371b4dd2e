/*
 * Builds a configuration profile for macOS that forces chosen settings, as a property list or as
 * its XML. Everything that can be refused (names, keys, values under the chosen keys, values
 * without a property-list form) is gathered first, so one error lists it all. Only when nothing
 * was refused are the dictionaries put together, from the innermost outwards, each moved into the
 * one around it.
 */
#include "store/settings_profile.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "store/setting_keys.h"
#include "store/settings_check.h"
#include "util/nearest_name.h"
#include "util/property_list_json.h"
#include "util/property_list_xml.h"

namespace quillon {

namespace {

// Apple's own names of the profile's keys and types.
constexpr std::string_view kPayloadContent = "PayloadContent";
constexpr std::string_view kPayloadIdentifier = "PayloadIdentifier";
constexpr std::string_view kPayloadUuid = "PayloadUUID";
constexpr std::string_view kPayloadType = "PayloadType";
constexpr std::string_view kPayloadVersion = "PayloadVersion";
constexpr std::string_view kPayloadDisplayName = "PayloadDisplayName";
constexpr std::string_view kConfigurationType = "Configuration";
constexpr std::string_view kManagedPreferencesType = "com.apple.ManagedClient.preferences";
constexpr std::string_view kForced = "Forced";
constexpr std::string_view kPreferenceSettings = "mcx_preference_settings";

// Empty parts are refused: a dot at either end or two in a row. The test for an empty text comes
// first because front() and back() need a character. The letter ranges are spelled out, so
// accented letters fail in any locale.
bool isReverseDns(std::string_view identifier) {
  if (identifier.empty() || identifier.front() == '.' || identifier.back() == '.') return false;
  if (identifier.find("..") != std::string_view::npos) return false;
  return std::all_of(identifier.begin(), identifier.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
  });
}

// Decides whether a problem concerns a forced key: with "schedule.times" chosen, a problem at
// "schedule.times[0].minute" counts, and one at "schedule.weekdays" doesn't.
bool isUnder(std::string_view where, std::string_view key) {
  return where == key || (where.starts_with(key) && (where[key.size()] == '.' || where[key.size()] == '['));
}

// The keys to force, in the key table's order for "every key", or the
// reasons they cannot be.
std::vector<std::string> chosenKeys(const std::vector<std::string>& keys, std::vector<std::string>& refusals) {
  // No keys at all means every key, taken from the table, so a setting added there is included
  // without a change here.
  if (keys.empty()) {
    std::vector<std::string> every;
    for (const SettingKey& key : settingKeys) every.push_back(key.path());
    return every;
  }
  std::vector<std::string> paths;
  for (const SettingKey& known : settingKeys) paths.push_back(known.path());
  // Views into `paths`, which has to stay as it is while nearestName works on them.
  const std::vector<std::string_view> names(paths.begin(), paths.end());
  std::set<std::string> seen;
  std::vector<std::string> chosen;
  for (const std::string& key : keys) {
    if (!settingKeyNamed(key)) {
      std::string refusal = "there is no setting " + key;
      if (const auto nearest = nearestName(key, names)) refusal += " (did you mean " + std::string(*nearest) + "?)";
      refusals.push_back(std::move(refusal));
    } else if (!seen.insert(key).second) {
      refusals.push_back(key + " is given more than once");
    } else {
      // Only known keys get this far, each once and in the order given. settingsProfile
      // dereferences its table lookup on the strength of this.
      chosen.push_back(key);
    }
  }
  return chosen;
}

PropertyList text(std::string_view value) { return PropertyList(std::string(value)); }

// Replaces a value already stored under the key.
void put(PropertyList::Dictionary& dictionary, std::string_view key, PropertyList value) {
  dictionary.insert_or_assign(std::string(key), std::move(value));
}

// The keys that every payload and the profile itself carry.
PropertyList::Dictionary common(std::string_view type, const std::string& identifier, const Uuid& uuid) {
  // Profile and payload need the same four keys, but each its own type, identifier and UUID; what
  // they contain and their display name are added by the caller.
  PropertyList::Dictionary keys;
  put(keys, kPayloadType, text(type));
  put(keys, kPayloadVersion, PropertyList(std::int64_t{1}));
  put(keys, kPayloadIdentifier, text(identifier));
  put(keys, kPayloadUuid, text(uuid.text()));
  return keys;
}

}  // namespace

Expected<PropertyList> settingsProfile(const QuillonSettings& settings, const std::vector<std::string>& keys,
                                       const ProfileNames& names, std::string_view domain) {
  std::vector<std::string> refusals;
  if (!isReverseDns(names.identifier)) {
    refusals.push_back("the identifier \"" + names.identifier +
                       "\" is not reverse-DNS (letters, digits, - and _ in parts joined by dots)");
  }
  if (names.displayName.empty()) refusals.push_back("the display name is empty");
  // A UUID has to identify one thing, and the two dictionaries are separate things to the system
  // that installs them.
  if (names.profileUuid == names.payloadUuid) refusals.push_back("the profile and its payload have one UUID");
  const std::vector<std::string> chosen = chosenKeys(keys, refusals);

  // The disk's capacity is this Mac's, not the others': the free-space goal
  // is checked against none.
  for (const SettingsProblem& problem : checkSettings(settings, std::nullopt)) {
    const bool forced =
        std::any_of(chosen.begin(), chosen.end(), [&](const std::string& key) { return isUnder(problem.where, key); });
    // A suspicious value that the profile doesn't carry harms no other Mac, so it doesn't stand in
    // the way.
    if (!forced) continue;
    std::string refusal = problem.where + ": " + problem.what;
    if (!problem.allowed.empty()) refusal += " (allowed: " + problem.allowed + ")";
    refusals.push_back(std::move(refusal));
  }

  // Values are taken from the JSON form, so the profile holds them in the shape that
  // "settings.json" has. at() throws on a missing name, so toJson must write every member that the
  // key table lists.
  const Json form = toJson(settings);
  PropertyList::Dictionary forcedValues;
  for (const std::string& path : chosen) {
    const SettingKey& key = *settingKeyNamed(path);
    const Json& value = form.at(std::string(key.group)).at(std::string(key.member));
    auto converted = propertyListValue(value);
    if (!converted) {
      // JSON can hold what a property list can't, null for one. The loop goes on so that further
      // values of this sort are named too, and skips the put, which would dereference a missing
      // result.
      refusals.push_back(path + ": its value " + value.dump() + " has no property-list form");
      continue;
    }
    // The whole path is the key: the dictionary is flat, with entries such as
    // "snapshots.maxCount", and not nested by group.
    put(forcedValues, path, std::move(*converted));
  }
  // The last point at which anything is refused; the steps below can't fail on what the person
  // gave.
  if (!refusals.empty()) {
    std::string description = "Couldn't make a profile of the settings:";
    for (const std::string& refusal : refusals) description += "\n  " + refusal;
    return std::unexpected(Error{std::move(description)});
  }

  // The levels, from outside in: the domain, "Forced", an array with one dictionary,
  // "mcx_preference_settings", and in it the chosen values. The system looks for forced
  // preferences along this path, so no level can be left out.
  PropertyList::Dictionary preferences;
  put(preferences, kPreferenceSettings, PropertyList(std::move(forcedValues)));
  PropertyList::Dictionary domainContent;
  put(domainContent, kForced, PropertyList(PropertyList::Array{PropertyList(std::move(preferences))}));
  PropertyList::Dictionary domains;
  put(domains, domain, PropertyList(std::move(domainContent)));

  // The payload's identifier is the profile's with a suffix, so the two differ while still showing
  // that they belong together.
  PropertyList::Dictionary payload =
      common(kManagedPreferencesType, names.identifier + std::string(kProfilePayloadSuffix), names.payloadUuid);
  put(payload, kPayloadContent, PropertyList(std::move(domains)));
  put(payload, kPayloadDisplayName, text(names.displayName));
  PropertyList::Dictionary profile = common(kConfigurationType, names.identifier, names.profileUuid);
  // A profile's content is an array of payloads, here with one element, while the payload's own
  // content above is a dictionary.
  put(profile, kPayloadContent, PropertyList(PropertyList::Array{PropertyList(std::move(payload))}));
  put(profile, kPayloadDisplayName, text(names.displayName));
  return PropertyList(std::move(profile));
}

Expected<std::string> settingsProfileXml(const QuillonSettings& settings, const std::vector<std::string>& keys,
                                         const ProfileNames& names, std::string_view domain) {
  auto profile = settingsProfile(settings, keys, names, domain);
  // Passes the refusals on unchanged, so both functions explain a failure in the same words.
  if (!profile) return std::unexpected(profile.error());
  return propertyListXml(*profile);
}

}  // namespace quillon
