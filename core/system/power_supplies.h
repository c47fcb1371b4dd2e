#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

// One entry of Linux's power-supply class, as its attribute files say.
struct PowerSupply {
  std::string type;                   // Mains, Battery, UPS, USB, ...
  std::optional<std::string> online;  // "0" offline, "1" or "2" online
  std::optional<std::string> scope;   // "Device" for a peripheral's battery

  bool operator==(const PowerSupply&) const = default;
};

// The supplies described in `folder` (one sub-folder each, read through
// symbolic links), in name order; empty when the folder is missing.
std::vector<PowerSupply> readPowerSupplies(const std::filesystem::path& folder);

// The providing source's type text in the platform's words: "AC Power" when
// a mains or USB supply is online, else "Battery Power" when the machine
// has a battery, else "UPS Power" when a UPS is present; absent otherwise.
// Decided by each supply's type, never by its folder's name.
std::optional<std::string> providingSourceType(const std::vector<PowerSupply>& supplies);

}  // namespace quillon
