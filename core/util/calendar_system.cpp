// The system's zone through the C library: localtime_r's tm_gmtoff, on
// Linux and macOS alike.

#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "util/zone_offsets.h"

namespace quillon {

namespace {

// The zone's name: TZ without its leading colon, else where /etc/localtime
// links to, each cut after "zoneinfo/" ("/usr/share/zoneinfo/Europe/Berlin"
// names "Europe/Berlin"). A TZ rule string ("CET-1CEST") stands as it is;
// a copied /etc/localtime has no name and gives "localtime".
std::string systemZoneId() {
  std::string name;
  if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
    name = tz[0] == ':' ? tz + 1 : tz;
  } else {
    std::array<char, 4096> target{};
    const ssize_t length = ::readlink("/etc/localtime", target.data(), target.size() - 1);
    if (length <= 0) return tz != nullptr ? "UTC" : "localtime";
    name.assign(target.data(), static_cast<std::size_t>(length));
  }
  constexpr std::string_view kFolder = "zoneinfo/";
  if (const auto at = name.rfind(kFolder); at != std::string::npos) name.erase(0, at + kFolder.size());
  return name.empty() ? "UTC" : name;
}

class SystemZoneOffsets final : public ZoneOffsets {
 public:
  std::optional<std::int64_t> offset(std::int64_t unixSecond) const override {
    if (unixSecond < std::numeric_limits<time_t>::min() || unixSecond > std::numeric_limits<time_t>::max()) {
      return std::nullopt;
    }
    const auto at = static_cast<time_t>(unixSecond);
    struct tm fields {};
    if (::localtime_r(&at, &fields) == nullptr) return std::nullopt;
    return fields.tm_gmtoff;
  }
  std::string id() const override { return systemZoneId(); }
  std::unique_ptr<ZoneOffsets> clone() const override { return std::make_unique<SystemZoneOffsets>(); }
};

}  // namespace

std::unique_ptr<ZoneOffsets> systemZoneOffsets() {
  // localtime_r reads the zone only once; tzset makes a change of TZ or of
  // /etc/localtime count from this call on.
  ::tzset();
  return std::make_unique<SystemZoneOffsets>();
}

}  // namespace quillon
