// The organization's settings on the Mac: the keys of the key table that a
// configuration profile forces in the agent's preference domain. Only the
// raw answers are fetched here; managedSettingsOf decides on them.
#include <CoreFoundation/CoreFoundation.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "store/managed_settings.h"
#include "store/setting_keys.h"
#include "store/store_paths.h"
#include "util/core_foundation_macos.h"
#include "util/property_list_nodes.h"

namespace quillon {

namespace {

// Far above the largest value of a setting (a list of times); a profile's
// value beyond it is no setting's.
constexpr std::size_t kMostValues = 4096;

}  // namespace

ManagedReading systemManagedSettings() {
  const cf::Owned<CFStringRef> domain = cf::string(agentIdentifier);
  if (!domain) return {};
  std::vector<ForcedPreference> answers;
  for (const SettingKey& key : settingKeys) {
    ForcedPreference answer{.key = key.path()};
    const cf::Owned<CFStringRef> name = cf::string(answer.key);
    if (!name) continue;
    // Asked before and after the copy: the two calls are not one snapshot,
    // and a profile installed or removed between them would otherwise pass
    // off the person's own value as forced, or the reverse.
    answer.forcedBefore = CFPreferencesAppValueIsForced(name.get(), domain.get()) != 0;
    if (answer.forcedBefore) {
      const cf::Owned<CFPropertyListRef> value(CFPreferencesCopyAppValue(name.get(), domain.get()));
      // A value the walk refuses is still the organization's: as data, which
      // no setting takes, it is named as a problem rather than passed over.
      if (value) {
        answer.value = platformPropertyListValue(value.get(), kMostValues).value_or(PropertyList(PropertyList::Data{}));
      }
      answer.forcedAfter = CFPreferencesAppValueIsForced(name.get(), domain.get()) != 0;
    }
    answers.push_back(std::move(answer));
  }
  ManagedReading reading = managedSettingsOf(answers);
  reading.source = "the configuration profile for " + std::string(agentIdentifier);
  return reading;
}

}  // namespace quillon
