#include "system/system_state.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using SystemSources::VolumeFigures;

TEST(SystemState, IsOnPowerOnlyForTheOutletsTypeTextOrWhenUnknown) {
  const struct {
    const char* name;
    std::optional<std::string> type;
    bool onPower;
  } cases[] = {
      {"outlet", "AC Power", true},
      {"battery", "Battery Power", false},
      {"uninterruptible power supply", "UPS Power", false},
      {"empty type text", "", false},
      {"other case", "ac power", false},
      {"unknown source", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SystemState::isOnPowerFor(c.type), c.onPower);
  }
}

TEST(SystemState, IdleSecondsAreNanosecondsUnroundedOrZeroWhenUnknown) {
  EXPECT_EQ(SystemState::idleSecondsFor(90e9), 90.0);
  EXPECT_EQ(SystemState::idleSecondsFor(1.5e9), 1.5);
  EXPECT_EQ(SystemState::idleSecondsFor(1), 1e-9);
  EXPECT_EQ(SystemState::idleSecondsFor(std::nullopt), 0.0);
}

TEST(SystemState, StartupDiskFollowsTheVolumeFigures) {
  constexpr std::int64_t GB = 1'000'000'000;
  const VolumeFigures full{"Data", 500 * GB, 40 * GB, 55 * GB};
  const struct {
    const char* name;
    std::optional<VolumeFigures> figures;
    std::optional<DiskSpace> disk;
  } cases[] = {
      {"important usage above available is purgeable", full, DiskSpace{"Data", 500 * GB, 40 * GB, 15 * GB}},
      {"important usage below available", VolumeFigures{"Data", 500 * GB, 40 * GB, 30 * GB},
       DiskSpace{"Data", 500 * GB, 40 * GB, 0}},
      {"no name", VolumeFigures{std::nullopt, 500 * GB, 40 * GB, 40 * GB},
       DiskSpace{"Macintosh HD", 500 * GB, 40 * GB, 0}},
      {"query failed", std::nullopt, std::nullopt},
      {"no total", VolumeFigures{"Data", std::nullopt, 40 * GB, 55 * GB}, std::nullopt},
      {"no available", VolumeFigures{"Data", 500 * GB, std::nullopt, 55 * GB}, std::nullopt},
      {"no important usage", VolumeFigures{"Data", 500 * GB, 40 * GB, std::nullopt}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SystemState::startupDiskFor(c.figures), c.disk);
  }
}

TEST(SystemState, ProbesOfThisMachineGiveSaneValues) {
  const auto disk = SystemState::startupDisk();
  ASSERT_TRUE(disk.has_value());
  EXPECT_GT(disk->total, 0);
  EXPECT_GE(disk->free, 0);
  EXPECT_LE(disk->free, disk->total);
  EXPECT_EQ(disk->purgeable, 0);
  EXPECT_FALSE(disk->name.empty());
  EXPECT_GE(SystemState::idleSeconds(), 0.0);
}

}  // namespace
}  // namespace quillon
