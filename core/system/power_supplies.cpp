/*
 * Reads a folder of power supplies into plain records, then picks one source type from such
 * records. The decision touches no files, so it depends only on the list it is given.
 */
#include "system/power_supplies.h"

#include <algorithm>
#include <iterator>

#include "util/file_io.h"

namespace quillon {
namespace {

// Attribute files hold one value and a line feed, a memory page at most.
std::optional<std::string> attribute(const std::filesystem::path& file) {
  constexpr std::size_t kAttributeLimit = 65536;
  auto content = readFile(file, kAttributeLimit);
  if (!content) return std::nullopt;
  std::string value = std::move(*content);
  // Without a line feed `find` gives npos, and erasing from there would throw; `min` makes it the
  // end, where nothing is erased.
  value.erase(std::min(value.find('\n'), value.size()));
  while (!value.empty() && (value.back() == ' ' || value.back() == '\r' || value.back() == '\t')) value.pop_back();
  return value;
}

bool isExternal(const PowerSupply& supply) {
  // USB supplies come in variants (USB_C, USB_PD, USB_DCP, ...) on older
  // kernels, all of them adapters.
  return supply.type == "Mains" || supply.type.starts_with("USB");
}

// A supply without a readable "online" value counts as offline; any text but "0" counts as online.
bool isOnline(const PowerSupply& supply) { return supply.online && *supply.online != "0"; }

// A battery without a scope counts as the machine's own; only "Device" rules it out.
bool isMachineBattery(const PowerSupply& supply) {
  return supply.type == "Battery" && supply.scope.value_or("") != "Device";
}

}  // namespace

std::vector<PowerSupply> readPowerSupplies(const std::filesystem::path& folder) {
  std::error_code error;
  std::vector<std::filesystem::path> entries;
  // The error_code forms do not throw: a missing folder skips the loop, and a failure midway keeps
  // the entries found so far.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  // Directory iteration has no fixed order, so sorting makes the result repeatable.
  std::ranges::sort(entries);
  std::vector<PowerSupply> supplies;
  for (const auto& entry : entries) {
    auto type = attribute(entry / "type");
    // No rule can place a supply without a type, so it is skipped; the other two attributes may be
    // absent.
    if (!type) continue;
    supplies.push_back(PowerSupply{std::move(*type), attribute(entry / "online"), attribute(entry / "scope")});
  }
  return supplies;
}

std::optional<std::string> providingSourceType(const std::vector<PowerSupply>& supplies) {
  const auto any = [&supplies](auto predicate) { return std::ranges::any_of(supplies, predicate); };
  // The order matters: a laptop that is plugged in has both an online adapter and a battery, and
  // must give "AC Power".
  if (any([](const PowerSupply& s) { return isExternal(s) && isOnline(s); })) return "AC Power";
  if (any(isMachineBattery)) return "Battery Power";
  if (any([](const PowerSupply& s) { return s.type == "UPS"; })) return "UPS Power";
  return std::nullopt;
}

}  // namespace quillon
