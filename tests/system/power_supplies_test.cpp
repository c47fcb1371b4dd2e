/*
 * Checks how the machine's power source is worked out in two steps. One step reads a folder of
 * supplies into a list of type, online state and scope; the other picks a single source from such
 * a list. The first test feeds hand-made lists to the choice alone, and the second builds a folder
 * tree on disk and runs both steps over it.
 */
#include "system/power_supplies.h"

#include <gtest/gtest.h>

#include "support/temporary_folder.h"

namespace quillon {
namespace {

// An online mains or USB supply comes first, then a battery of the machine itself, then a UPS. A
// battery with scope "Device" belongs to a peripheral and doesn't count, while one without a scope
// does.
TEST(ProvidingSourceType, DecidesByTypeOnlineStateAndScope) {
  const PowerSupply mainsOnline{"Mains", "1", std::nullopt};
  const PowerSupply mainsOffline{"Mains", "0", std::nullopt};
  const PowerSupply battery{"Battery", "1", "System"};
  const PowerSupply mouseBattery{"Battery", "1", "Device"};
  // An absent `type` means that no source could be named, as on a desktop. For mains, "2" counts
  // as online as "1" does, but a missing online attribute doesn't, so the battery beside it is
  // chosen.
  const struct {
    const char* name;
    std::vector<PowerSupply> supplies;
    std::optional<std::string> type;
  } cases[] = {
      {"no supplies: a desktop", {}, std::nullopt},
      {"laptop on mains", {battery, mainsOnline}, "AC Power"},
      {"laptop unplugged", {mainsOffline, battery}, "Battery Power"},
      {"online reported as 2", {{"Mains", "2", std::nullopt}, battery}, "AC Power"},
      {"mains without an online attribute", {{"Mains", std::nullopt, std::nullopt}, battery}, "Battery Power"},
      {"USB-C charger online", {battery, {"USB", "1", std::nullopt}}, "AC Power"},
      {"USB variant online", {battery, {"USB_PD", "1", std::nullopt}}, "AC Power"},
      {"USB charger offline", {battery, {"USB", "0", std::nullopt}}, "Battery Power"},
      {"battery without scope", {{"Battery", std::nullopt, std::nullopt}}, "Battery Power"},
      {"only a mouse's battery", {mouseBattery}, std::nullopt},
      {"mouse battery beside an offline adapter", {mainsOffline, mouseBattery}, std::nullopt},
      {"UPS", {{"UPS", "1", std::nullopt}}, "UPS Power"},
      {"battery wins over UPS", {{"UPS", "1", std::nullopt}, battery}, "Battery Power"},
      {"wireless charger is not an outlet", {{"Wireless", "1", std::nullopt}, battery}, "Battery Power"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(providingSourceType(c.supplies), c.type);
  }
}

// The supplies are reached through symbolic links, so a reader that took in real directories alone
// would find nothing here.
TEST(ReadPowerSupplies, ReadsEachSupplysAttributesThroughLinks) {
  testing::TemporaryFolder folder;
  // Named to mislead: the folder called AC holds a battery.
  folder.write("devices/AC/type", "Battery\n");
  folder.write("devices/AC/scope", "System\n");
  folder.write("devices/ADP1/type", "Mains\n");
  folder.write("devices/ADP1/online", "1\n");
  folder.write("devices/hidpp_battery_0/type", "Battery\n");
  folder.write("devices/hidpp_battery_0/scope", "Device\n");
  // Without a type file this entry must be left out of the result, although it claims to be
  // online.
  folder.write("devices/no-type/online", "1\n");
  const auto classFolder = folder.path() / "power_supply";
  std::filesystem::create_directories(classFolder);
  for (const char* name : {"AC", "ADP1", "hidpp_battery_0", "no-type"}) {
    std::filesystem::create_directory_symlink(folder.path() / "devices" / name, classFolder / name);
  }
  // Vectors compare in order, so the supplies must come back as AC, ADP1, hidpp_battery_0.
  // Attributes whose file is absent are nullopt, and the trailing newline of each file is gone.
  const std::vector<PowerSupply> expected = {
      {"Battery", std::nullopt, "System"}, {"Mains", "1", std::nullopt}, {"Battery", std::nullopt, "Device"}};
  EXPECT_EQ(readPowerSupplies(classFolder), expected);
  EXPECT_EQ(providingSourceType(readPowerSupplies(classFolder)), "AC Power");
  // A folder that doesn't exist reads as no supplies, not as an error.
  EXPECT_TRUE(readPowerSupplies(folder.path() / "missing").empty());
}

}  // namespace
}  // namespace quillon
