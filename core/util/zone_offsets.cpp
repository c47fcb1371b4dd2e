// How a zone's name is read before any platform is asked, so that Linux and
// the Mac accept and refuse the same names: Core Foundation alone would take
// "GMT+05" but not "GMT+5", and would follow "../" out of its zone folder.

#include <algorithm>
#include <string>
#include <utility>

#include "util/zone_offsets.h"

namespace quillon {

namespace {

// Gives the same offset for every second. The id stays as the caller spelled it, so "GMT+5" and
// "GMT+05:00" share an offset but not an id.
class FixedZoneOffsets final : public ZoneOffsets {
 public:
  FixedZoneOffsets(std::string id, std::int64_t offset) : id_(std::move(id)), offset_(offset) {}

  std::optional<std::int64_t> offset(std::int64_t) const override { return offset_; }
  std::string id() const override { return id_; }
  std::unique_ptr<ZoneOffsets> clone() const override { return std::make_unique<FixedZoneOffsets>(*this); }

 private:
  std::string id_;
  std::int64_t offset_;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Expects digits only, and few enough for an int: nothing is checked here. An empty view gives 0,
// which is how "GMT+5" gets its zero minutes.
int digitsValue(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

Expected<std::optional<std::int64_t>> fixedZoneOffset(std::string_view name) {
  // Absent is a success, not a refusal: the caller goes on to treat the name as one from the zone
  // data. Plain "GMT" takes this way too.
  if (!name.starts_with("GMT+") && !name.starts_with("GMT-")) return std::nullopt;
  const std::string_view rest = name.substr(4);
  std::string_view hours = rest;
  std::string_view minutes;
  if (const auto colon = rest.find(':'); colon != std::string_view::npos) {
    hours = rest.substr(0, colon);
    minutes = rest.substr(colon + 1);
  } else if (rest.size() == 4) {
    // Four characters split in the middle, "0530" into "05" and "30". Three, as in "530", stay
    // whole in `hours` and fail the size test below.
    hours = rest.substr(0, 2);
    minutes = rest.substr(2);
  }
  const auto refused = [&](const char* why) { return failure("Unknown time zone " + std::string(name) + ": " + why); };
  // Empty minutes pass only if the hours are all of `rest`; this refuses "GMT+5:", where the colon
  // is left over.
  const bool wellFormed = (hours.size() == 1 || hours.size() == 2) &&
                          std::all_of(hours.begin(), hours.end(), isDigit) &&
                          (minutes.size() == 2 || (minutes.empty() && hours.size() == rest.size())) &&
                          std::all_of(minutes.begin(), minutes.end(), isDigit);
  if (!wellFormed) return refused("a fixed offset is written GMT+5, GMT+0530 or GMT+05:30");
  const int hour = digitsValue(hours);
  const int minute = digitsValue(minutes);
  if (minute > 59) return refused("an hour has 60 minutes");
  const std::int64_t seconds = std::int64_t{hour} * 3600 + minute * 60;
  // Tested on the sum, so that minutes count towards the limit: 18:00 gives 64800 and passes,
  // 18:01 gives 64860 and fails.
  if (seconds > 18 * 3600) return refused("a fixed offset is at most 18 hours");
  // The sign covers hours and minutes together: "GMT-0330" is -(10800 + 1800) = -12600.
  return name[3] == '-' ? -seconds : seconds;
}

Expected<void> checkZoneName(std::string_view name) {
  const auto refused = [&](const char* why) { return failure("Unknown time zone " + std::string(name) + ": " + why); };
  if (name.empty()) return refused("the name is empty");
  if (name.front() == '/') return refused("a zone's name is a path inside the zone folder, not from the root");
  std::size_t start = 0;
  for (;;) {
    // Without a further slash `find` gives npos, which `min` brings down to the name's end. After
    // a trailing slash `start` equals the size, so the last part is empty and refused.
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (part.empty()) return refused("a part of the name between slashes is empty");
    if (part == "." || part == "..") return refused("a part of the name names a folder by dots");
    if (end == name.size()) break;
    start = end + 1;
  }
  // The tz database's right/ zones put leap seconds into their instants;
  // Core Foundation would read them as POSIX seconds, the Linux half
  // refuses them by their files (util/tzif.h).
  if (name.starts_with("right/")) return refused("the right/ zones count leap seconds, which POSIX time does not");
  for (const char c : name) {
    // A dot is not in the set, so a name such as "a.b" is refused here, though it passes the test
    // of whole parts above.
    const bool allowed =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '/' || c == '_' || c == '+' || c == '-';
    if (!allowed) return refused("zone names hold only letters, digits and \"/_+-\"");
  }
  return {};
}

Expected<std::unique_ptr<ZoneOffsets>> namedZoneOffsets(const std::string& id) {
  const auto fixed = fixedZoneOffset(id);
  if (!fixed) return std::unexpected(fixed.error());
  // Tests whether an offset is present, not whether it is nonzero: "GMT+0" holds 0 and still makes
  // a fixed zone.
  if (*fixed) return std::make_unique<FixedZoneOffsets>(id, **fixed);
  // Must come before the lookup, which relies on a checked name: on Linux it is joined to the zone
  // folder's path as it stands.
  if (auto checked = checkZoneName(id); !checked) return std::unexpected(checked.error());
  return zoneDataOffsets(id);
}

}  // namespace quillon
