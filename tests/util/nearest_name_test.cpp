#include "util/nearest_name.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(NearestName, SuggestsOnlyANameNearEnoughAndUnambiguous) {
  const std::vector<std::string_view> commands = {"status", "snapshots", "settings", "set", "next", "log", "run"};
  const struct {
    const char* typed;
    std::optional<std::string_view> nearest;
  } cases[] = {
      {"stauts", "status"},  // two neighbours swapped: one edit
      {"Status", "status"},  // case does not count
      {"snapshot", "snapshots"},    {"setings", "settings"}, {"nxet", "next"}, {"lgo", "log"},
      {"frobnicate", std::nullopt}, {"xyz", std::nullopt},   {"sat", "set"},   {"se", "set"},
      {"", std::nullopt},           {"stat", std::nullopt},  // four letters allow one edit; "status" is two away
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(nearestName(c.typed, commands), c.nearest);
  }
  // Two names equally near: no guess.
  EXPECT_EQ(nearestName("ram", {"rum", "rim"}), std::nullopt);
  EXPECT_EQ(nearestName("snapshots.maxcount", {"snapshots.maxCount", "snapshots.maxAgeHours"}), "snapshots.maxCount");
}

}  // namespace
}  // namespace quillon
