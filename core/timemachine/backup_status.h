#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace quillon {

// What Time Machine is doing now, as "tmutil status" reports it.
struct BackupStatus {
  bool running = false;
  std::optional<std::string> phase;       // the phase name as the tool reports it
  std::optional<double> fraction;         // progress from 0 to 1; absent when unknown
  std::optional<double> timeRemaining;    // as the tool reports it, unconverted

  static const BackupStatus idle;

  bool operator==(const BackupStatus&) const = default;
};

// Reads the property list that "tmutil status -X" prints. Fails only when
// the bytes are not a property list or its top level is not a dictionary;
// missing or mistyped entries take their defaults.
Expected<BackupStatus> parseStatus(std::string_view data);

}  // namespace quillon
