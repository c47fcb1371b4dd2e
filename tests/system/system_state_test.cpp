/*
 * Checks the rules that turn raw system answers into what the program works with: whether the
 * machine is on power, how long it has been idle, and how full the startup disk is. Most tests
 * pass made-up answers to the pure conversion functions, so that failures and odd values can be
 * tried on any machine. The last one runs the real probes and can check no more than plausible
 * ranges.
 */
#include "system/system_state.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using SystemSources::VolumeFigures;

// The text must match "AC Power" exactly, including case. An unknown source counts as being on
// power, whereas an empty text is a known source that isn't the outlet.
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
  // One nanosecond has to survive as 1e-9 s; integer division or rounding would turn it into 0.
  EXPECT_EQ(SystemState::idleSecondsFor(1), 1e-9);
  EXPECT_EQ(SystemState::idleSecondsFor(std::nullopt), 0.0);
}

TEST(SystemState, StartupDiskFollowsTheVolumeFigures) {
  constexpr std::int64_t GB = 1'000'000'000;
  // The figures are total, available, and available for important usage. Purgeable space is the
  // last less the second: 55 - 40 = 15 GB here, while 30 - 40 is raised to 0. A missing figure
  // means no disk at all, but a missing name is replaced by a default.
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

TEST(SystemSources, IdleTimeIsKnownOnlyFromANumberOfNanoseconds) {
  using Kind = SystemSources::IdleAnswer::Kind;
  // `nanoseconds` is the result of the first conversion and `seconds` that of both in a row. "Just
  // now" and a failed query both end as 0 s, and differ only in the first: 0.0 against nullopt.
  const struct {
    const char* name;
    SystemSources::IdleAnswer answer;
    std::optional<double> nanoseconds;
    double seconds;
  } cases[] = {
      {"90 s", {Kind::nanoseconds, 90'000'000'000}, 90e9, 90.0},
      {"1.5 s", {Kind::nanoseconds, 1'500'000'000}, 1.5e9, 1.5},
      {"just now", {Kind::nanoseconds, 0}, 0.0, 0.0},
      {"no HID system service", {Kind::noService, 0}, std::nullopt, 0.0},
      {"no idle property", {Kind::noProperty, 0}, std::nullopt, 0.0},
      {"a property of another type", {Kind::notANumber, 0}, std::nullopt, 0.0},
      // A value that came with an answer of another kind is not used.
      {"a stray value", {Kind::notANumber, 5'000'000'000}, std::nullopt, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SystemSources::idleNanosecondsFrom(c.answer), c.nanoseconds);
    EXPECT_EQ(SystemState::idleSecondsFor(SystemSources::idleNanosecondsFrom(c.answer)), c.seconds);
  }
}

TEST(SystemState, ProbesOfThisMachineGiveSaneValues) {
  const auto disk = SystemState::startupDisk();
  // Stops the test here when the probe fails, since the checks below dereference the result.
  ASSERT_TRUE(disk.has_value());
  EXPECT_GT(disk->total, 0);
  EXPECT_GE(disk->free, 0);
  EXPECT_LE(disk->free, disk->total);
#ifdef __linux__
  // Linux knows no space that it frees on demand.
  EXPECT_EQ(disk->purgeable, 0);
#else
  EXPECT_GE(disk->purgeable, 0);
#endif
  EXPECT_FALSE(disk->name.empty());
  EXPECT_GE(SystemState::idleSeconds(), 0.0);
}

}  // namespace
}  // namespace quillon
