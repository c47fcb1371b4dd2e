#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/calendar.h"
#include "util/zone_offsets.h"

namespace quillon::testing {

// A zone with an offset history of the test's own making: each change is a
// Unix second and the offset in seconds east of UTC from then on; before
// the first change the zone keeps `initial`.
class MadeUpZone final : public ZoneOffsets {
 public:
  using Changes = std::vector<std::pair<std::int64_t, std::int64_t>>;

  MadeUpZone(std::int64_t initial, Changes changes) : initial_(initial), changes_(std::move(changes)) {}

  std::optional<std::int64_t> offset(std::int64_t unixSecond) const override {
    const auto after = std::upper_bound(changes_.begin(), changes_.end(), unixSecond,
                                        [](std::int64_t at, const auto& change) { return at < change.first; });
    return after == changes_.begin() ? initial_ : std::prev(after)->second;
  }
  std::string id() const override { return "Made/Up"; }
  std::unique_ptr<ZoneOffsets> clone() const override { return std::make_unique<MadeUpZone>(*this); }

  static Calendar calendar(std::int64_t initial, Changes changes) {
    return Calendar::forOffsets(std::make_unique<MadeUpZone>(initial, std::move(changes)));
  }

 private:
  std::int64_t initial_;
  Changes changes_;
};

}  // namespace quillon::testing
