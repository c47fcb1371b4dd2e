#pragma once

#include <optional>
#include <string_view>

#include "system/disk_space.h"
#include "system/system_sources.h"

// Read-only probes of the machine, evaluated afresh on every call. None
// reports an error: each has a fixed fallback for a value it cannot read.
namespace quillon::SystemState {

// Whether the machine draws its power from an outlet. True when the power
// source cannot be read.
bool isOnPower();
// Seconds since the user's last input, fractional. 0 when it cannot be read,
// so the user counts as present.
double idleSeconds();
// The startup volume's name and capacity; absent when they cannot be read.
std::optional<DiskSpace> startupDisk();

// The fixed logic of the probes over the raw values of system_sources.h.
bool isOnPowerFor(const std::optional<std::string>& providingSourceType);
double idleSecondsFor(std::optional<double> idleNanoseconds);
std::optional<DiskSpace> startupDiskFor(const std::optional<SystemSources::VolumeFigures>& figures);

}  // namespace quillon::SystemState
