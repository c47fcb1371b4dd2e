#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/quillon_settings.h"
#include "store/store_paths.h"
#include "util/error.h"
#include "util/property_list.h"
#include "util/uuid.h"

namespace quillon {

// What names a configuration profile: the identifier by which a Mac tells a
// new version of the profile from another profile (reverse-DNS,
// "com.example.quillon"), the name people see in System Settings, and the
// UUIDs of the profile and of its one payload, fresh for each profile made.
struct ProfileNames {
  std::string identifier;
  std::string displayName;
  Uuid profileUuid;
  Uuid payloadUuid;
};

// What `quillon profile` names a profile when told nothing else: an
// identifier under the agent's own, and a plain name.
inline constexpr std::string_view kDefaultProfileIdentifier = "app.quillon.agent.profile";
static_assert(kDefaultProfileIdentifier.starts_with(agentIdentifier));
inline constexpr std::string_view kDefaultProfileName = "Quillon settings";

// The payload's identifier: the profile's, and this.
inline constexpr std::string_view kProfilePayloadSuffix = ".settings";

// A configuration profile that forces settings for the preference domain
// `domain`: of type "Configuration", version 1, with one payload of type
// "com.apple.ManagedClient.preferences" whose content is
// { domain: { "Forced": [ { "mcx_preference_settings": { KEY: VALUE ... } } ] } }.
// Each KEY is a key's path written flat ("schedule.intervalHours"), each
// VALUE its value in `settings` in the form settings.json gives it: a
// boolean, an integer, a text, a time of day as a dictionary of "hour" and
// "minute", an array of those or of integers.
//
// `keys` are the paths to force, each at most once; every key when empty.
// Refused, with every reason: a key that is no setting (with the nearest
// one), a key given twice, a value of a forced key that checkSettings
// finds fault with (a profile would hand the fault to every Mac), an
// identifier that is not reverse-DNS (letters, digits, "-" and "_" in
// parts joined by dots), an empty display name, one UUID for both.
Expected<PropertyList> settingsProfile(const QuillonSettings& settings, const std::vector<std::string>& keys,
                                       const ProfileNames& names, std::string_view domain);

// The same profile in its XML form, as a .mobileconfig file holds it.
Expected<std::string> settingsProfileXml(const QuillonSettings& settings, const std::vector<std::string>& keys,
                                         const ProfileNames& names, std::string_view domain);

}  // namespace quillon
