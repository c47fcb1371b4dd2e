#include <sys/stat.h>
#include <sys/statvfs.h>

#include <chrono>
#include <filesystem>
#include <limits>

#include "system/login_session.h"
#include "system/power_supplies.h"
#include "system/udev_escapes.h"
#include "system/system_sources.h"
#include "util/build_locations.h"
#include "util/child_process.h"

// Linux stand-ins for the macOS interfaces: the power-supply class instead
// of IOKit's power sources, the login manager's idle hint instead of the HID
// system's idle time, and statvfs instead of volume resource values.

namespace quillon::SystemSources {
namespace {

using namespace std::chrono_literals;

// The login manager answers at once or not at all (a machine or container
// without one); a hung bus must not hold the tick.
constexpr ChildTimeLimit loginctlLimit{3s, 1s};
// Its answer is two short lines.
constexpr std::size_t loginctlOutputLimit = 64 * 1024;

std::int64_t bytes(unsigned long long blocks, unsigned long long blockSize) {
  unsigned long long result = 0;
  if (__builtin_mul_overflow(blocks, blockSize, &result) ||
      result > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return static_cast<std::int64_t>(result);
}

// The file-system label of the block device `device`, when udev lists one.
std::optional<std::string> deviceLabel(dev_t device) {
  std::error_code error;
  for (std::filesystem::directory_iterator it("/dev/disk/by-label", error), end; !error && it != end;
       it.increment(error)) {
    struct stat target {};
    if (::stat(it->path().c_str(), &target) == 0 && S_ISBLK(target.st_mode) && target.st_rdev == device) {
      return decodeUdevEscapes(it->path().filename().string());
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> providingPowerSourceType() {
  return providingSourceType(readPowerSupplies(BuildLocations::powerSupplyFolder));
}

std::optional<double> idleNanoseconds() {
  // "auto" is the caller's own session, or else the user's graphical one.
  const auto outcome =
      runChild("/usr/bin/loginctl", {"show-session", "auto", "--property=IdleHint", "--property=IdleSinceHint"},
               loginctlLimit, loginctlOutputLimit);
  if (!outcome || outcome->status != 0) return std::nullopt;
  return sessionIdleNanoseconds(outcome->standardOutput, Instant::now());
}

std::optional<VolumeFigures> startupVolumeFigures() {
  struct statvfs volume {};
  if (::statvfs("/", &volume) != 0) return std::nullopt;
  struct stat root {};
  const std::int64_t available = bytes(volume.f_bavail, volume.f_frsize);
  return VolumeFigures{
      .name = ::stat("/", &root) == 0 ? deviceLabel(root.st_dev) : std::nullopt,
      .total = bytes(volume.f_blocks, volume.f_frsize),
      .available = available,
      // Linux knows no space that it would free on demand.
      .availableForImportantUsage = available,
  };
}

}  // namespace quillon::SystemSources
