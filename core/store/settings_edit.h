#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/quillon_settings.h"
#include "util/error.h"

namespace quillon {

// One change that a person asks for: a member path of "settings.json"
// ("snapshots.maxCount") and the value as typed ("5").
struct SettingChange {
  std::string key;
  std::string value;
};

// The text of a KEY=VALUE argument, split at its first "="; absent without one.
std::optional<SettingChange> settingChange(std::string_view argument);

// `settings` with every change applied, or none of them. Values read as
// typed: true/false; whole numbers; HH:MM; lists separated by commas (an
// empty value is an empty list); weekdays as 1-7 (1 is Sunday) or as English
// three-letter names in any case. A change is refused when its key is
// unknown or given twice, when its value does not read, or when the result
// holds a problem of checkSettings (given `startupCapacity`) under that key,
// or one the settings did not hold before. The error has one line per
// refusal, each naming the key, the value and what is allowed.
Expected<QuillonSettings> applyChanges(QuillonSettings settings, const std::vector<SettingChange>& changes,
                                       std::optional<std::int64_t> startupCapacity = std::nullopt);

// The value of `key` written as applyChanges reads it ("true", "12:30,18:00",
// "1,2,3"); empty for an unknown key.
std::string settingText(const QuillonSettings& settings, std::string_view key);

}  // namespace quillon
