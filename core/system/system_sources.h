#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The raw values behind the system probes, read from the platform each time
// they are asked for. Each is absent when the platform cannot give it; what
// that means is decided by the probes (system_state.h), not here.
namespace quillon::SystemSources {

// The type text of the source that powers the machine: "AC Power",
// "Battery Power", "UPS Power" or another text.
std::optional<std::string> providingPowerSourceType();

// Nanoseconds since the user's last input.
std::optional<double> idleNanoseconds();

// What the HID system answered when asked for the idle time: no service, no
// property, a property that is not a whole number of nanoseconds, or one.
struct IdleAnswer {
  enum class Kind { noService, noProperty, notANumber, nanoseconds };
  Kind kind = Kind::noService;
  std::int64_t nanoseconds = 0;
};
// The idle time that answer gives; absent for every answer but a number.
std::optional<double> idleNanosecondsFrom(const IdleAnswer& answer);

// The capacity figures of the volume that holds "/", each possibly missing.
struct VolumeFigures {
  std::optional<std::string> name;
  std::optional<std::int64_t> total;
  std::optional<std::int64_t> available;
  std::optional<std::int64_t> availableForImportantUsage;

  bool operator==(const VolumeFigures&) const = default;
};
// Absent when the query for "/" fails as a whole.
std::optional<VolumeFigures> startupVolumeFigures();

}  // namespace quillon::SystemSources
