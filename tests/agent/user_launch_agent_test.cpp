/*
 * Drives the registration of a per-user launchd agent against real files and a scripted launchctl,
 * so that the files left behind and the exact command lines can both be checked. Tests build a
 * UserLaunchAgent from setup(), call it directly or through LaunchAgent::sync, then look at the
 * result, the property list copy in the home folder and the recorded calls. The script and the
 * fixture share a marker file for the loaded state, in a temporary folder. Reading the calls also
 * clears them, so each look covers only the steps since the one before.
 */
#include "agent/user_launch_agent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "agent/launch_agent.h"
#include "support/temporary_folder.h"
#include "util/file_io.h"

namespace quillon {
namespace {

using namespace std::chrono_literals;

// Not a usable property list: registration copies these bytes unchanged, and the fake launchctl
// never parses them.
constexpr std::string_view kInstalledContent = "<plist>the installed agent</plist>\n";

// A home folder, an installed property list and a fake launchctl that
// records its arguments (one line a call, each argument in brackets) and
// keeps the loaded state in a file, as launchd would: bootstrap loads,
// bootout unloads, print succeeds only while loaded.
class UserLaunchAgentTest : public ::testing::Test {
 protected:
  // The home folder starts without Library/LaunchAgents, so a first registration also has to
  // create those folders.
  UserLaunchAgentTest() {
    folder.write("home/.keep", "");
    folder.write("share/app.quillon.agent.plist", kInstalledContent);
    writeLaunchctl();
  }

  // `bootstrap` and `bootout` replace what those commands do by default.
  void writeLaunchctl(std::string_view bootstrap = "touch \"$state/loaded\"",
                      std::string_view bootout = "rm \"$state/loaded\"") {
    const std::string state = folder.path().string();
    // The arguments are recorded before the command is chosen, so failing calls show up too. The
    // script ends with the status of its last command: a default bootout with nothing loaded
    // fails, because rm finds no marker.
    folder.writeScript("bin/launchctl", "state='" + state + "'\n" +
                                            "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"$state/calls\"\n"
                                            "echo >> \"$state/calls\"\n"
                                            "case \"$1\" in\n"
                                            "  print) [ -e \"$state/loaded\" ] || { echo 'Could not find service' >&2; "
                                            "exit 113; } ;;\n"
                                            "  bootstrap) " +
                                            std::string(bootstrap) + " ;;\n  bootout) " + std::string(bootout) +
                                            " ;;\nesac\n");
  }

  UserLaunchAgentSetup setup() const {
    // The user id and the property list's name without its .plist ending give the target
    // gui/501/app.quillon.agent in the expected calls.
    return {.plistName = "app.quillon.agent.plist",
            .installedPlist = folder.path() / "share/app.quillon.agent.plist",
            .home = folder.path() / "home",
            .launchctlPath = (folder.path() / "bin/launchctl").string(),
            .userId = 501,
            .limit = {5s, 1s}};
  }

  std::filesystem::path copy() const { return folder.path() / "home/Library/LaunchAgents/app.quillon.agent.plist"; }
  bool loaded() const { return std::filesystem::exists(folder.path() / "loaded"); }
  // Sets the marker directly, so preparing a loaded service leaves no recorded call.
  void load() const { folder.write("loaded", ""); }

  // The calls since the last look, and forgets them.
  std::string takeCalls() const {
    // No file means that launchctl wasn't called since the last look, which reads as an empty
    // string.
    const auto file = folder.path() / "calls";
    auto calls = readFile(file);
    std::filesystem::remove(file);
    return calls ? *calls : "";
  }

  testing::TemporaryFolder folder;
};

TEST_F(UserLaunchAgentTest, TheFileInPlaceIsTheRegistrationLoadedOrNot) {
  const struct {
    const char* name;
    bool file;
    bool loaded;
    ServiceStatus status;
  } cases[] = {
      {"nothing", false, false, ServiceStatus::notRegistered},
      {"file in place and loaded", true, true, ServiceStatus::enabled},
      // launchd loads it at the next login.
      {"file in place, not loaded", true, false, ServiceStatus::enabled},
      // Gone at the next logout.
      {"loaded from a file that is gone", false, true, ServiceStatus::notRegistered},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files go first, so no case inherits the state of the one before; removing an absent
    // file is no error.
    std::filesystem::remove(copy());
    std::filesystem::remove(folder.path() / "loaded");
    if (c.file) folder.write("home/Library/LaunchAgents/app.quillon.agent.plist", kInstalledContent);
    if (c.loaded) load();
    EXPECT_EQ(UserLaunchAgent(setup()).status(), c.status);
  }
  auto homeless = setup();
  homeless.home.reset();
  EXPECT_EQ(UserLaunchAgent(homeless).status(), ServiceStatus::notRegistered);
}

TEST_F(UserLaunchAgentTest, SyncInstallsLoadsBootsOutAndRemovesWithTheExactArguments) {
  UserLaunchAgent agent(setup());

  ASSERT_EQ(LaunchAgent::sync(agent, true), Expected<void>());
  // The failed print tells that nothing is loaded, so bootstrap follows without a bootout.
  EXPECT_EQ(takeCalls(), "[print][gui/501/app.quillon.agent]\n[bootstrap][gui/501][" + copy().string() + "]\n");
  EXPECT_EQ(readFile(copy()), Expected<std::string>(std::string(kInstalledContent)));
  EXPECT_EQ(std::filesystem::status(copy()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0644));
  EXPECT_TRUE(loaded());
  EXPECT_EQ(agent.status(), ServiceStatus::enabled);

  ASSERT_EQ(LaunchAgent::sync(agent, true), Expected<void>());
  // The copy in place already counts as enabled, so a repeated sync doesn't even ask launchctl.
  EXPECT_EQ(takeCalls(), "");

  ASSERT_EQ(LaunchAgent::sync(agent, false), Expected<void>());
  EXPECT_EQ(takeCalls(), "[print][gui/501/app.quillon.agent]\n[bootout][gui/501/app.quillon.agent]\n");
  EXPECT_FALSE(std::filesystem::exists(copy()));
  EXPECT_FALSE(loaded());
  EXPECT_EQ(agent.status(), ServiceStatus::notRegistered);

  ASSERT_EQ(LaunchAgent::sync(agent, false), Expected<void>());
  EXPECT_EQ(takeCalls(), "");
}

// launchd refuses to bootstrap a label that is already loaded, so the old service has to be booted
// out first. The fake's bootstrap would accept it, which leaves the order of the recorded calls as
// the check.
TEST_F(UserLaunchAgentTest, RegisterReplacesAServiceLoadedFromAFileThatIsGone) {
  load();
  UserLaunchAgent agent(setup());
  ASSERT_EQ(agent.registerService(), Expected<void>());
  EXPECT_EQ(takeCalls(), "[print][gui/501/app.quillon.agent]\n[bootout][gui/501/app.quillon.agent]\n"
                         "[bootstrap][gui/501][" + copy().string() + "]\n");
  EXPECT_TRUE(loaded());
}

// A print that fails means "not loaded" here and isn't reported as an error; the file is then
// removed on its own.
TEST_F(UserLaunchAgentTest, UnregisterRemovesAFileThatIsNotLoadedWithoutBootingOut) {
  folder.write("home/Library/LaunchAgents/app.quillon.agent.plist", kInstalledContent);
  UserLaunchAgent agent(setup());
  ASSERT_EQ(LaunchAgent::sync(agent, false), Expected<void>());
  EXPECT_EQ(takeCalls(), "[print][gui/501/app.quillon.agent]\n");
  EXPECT_FALSE(std::filesystem::exists(copy()));
}

// Bootstrap is given the path of the copy, so the copy exists before the call and has to be taken
// back when the call fails. Otherwise status() would report enabled and launchd would load it at
// the next login. The message uses what launchctl wrote to standard error, or its exit status when
// it wrote nothing.
TEST_F(UserLaunchAgentTest, AFailedBootstrapGivesLaunchctlsMessageAndLeavesNothingForTheNextLogin) {
  const struct {
    const char* name;
    const char* bootstrap;
    std::string message;
  } cases[] = {
      {"standard error", "echo 'Bootstrap failed: 5: Input/output error' >&2; exit 5",
       "Couldn't register app.quillon.agent.plist: Bootstrap failed: 5: Input/output error"},
      {"silent", "exit 125", "Couldn't register app.quillon.agent.plist: launchctl exited with 125"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeLaunchctl(c.bootstrap);
    UserLaunchAgent agent(setup());
    const auto registered = LaunchAgent::sync(agent, true);
    ASSERT_FALSE(registered.has_value());
    EXPECT_EQ(registered.error().description, c.message);
    EXPECT_FALSE(std::filesystem::exists(copy()));
    EXPECT_EQ(agent.status(), ServiceStatus::notRegistered);
  }
}

// The service is still loaded, so its file has to stay. With the file gone, status() would say not
// registered and a later sync to off would do nothing, leaving the service running until logout.
TEST_F(UserLaunchAgentTest, AFailedBootOutKeepsTheFile) {
  writeLaunchctl("touch \"$state/loaded\"", "echo 'Boot-out failed: 36: Operation now in progress' >&2; exit 36");
  UserLaunchAgent agent(setup());
  ASSERT_EQ(agent.registerService(), Expected<void>());
  const auto unregistered = LaunchAgent::sync(agent, false);
  ASSERT_FALSE(unregistered.has_value());
  EXPECT_EQ(unregistered.error().description,
            "Couldn't unregister app.quillon.agent.plist: Boot-out failed: 36: Operation now in progress");
  EXPECT_TRUE(std::filesystem::exists(copy()));
  EXPECT_EQ(agent.status(), ServiceStatus::enabled);
}

// Each case spoils one part of an otherwise working setup, and the message names that part after
// the same prefix.
TEST_F(UserLaunchAgentTest, RegisterNamesWhatIsMissing) {
  auto noInstall = setup();
  noInstall.installedPlist = folder.path() / "missing.plist";
  auto homeless = setup();
  homeless.home.reset();
  auto noLaunchctl = setup();
  noLaunchctl.launchctlPath = (folder.path() / "bin/none").string();
  const struct {
    const char* name;
    UserLaunchAgentSetup setup;
    std::string message;
  } cases[] = {
      {"no installed property list", noInstall,
       "Couldn't register app.quillon.agent.plist: Couldn't read " + (folder.path() / "missing.plist").string() +
           ": No such file or directory"},
      {"no home folder", homeless, "Couldn't register app.quillon.agent.plist: there is no home folder"},
      {"no launchctl", noLaunchctl,
       "Couldn't register app.quillon.agent.plist: Couldn't launch " + noLaunchctl.launchctlPath +
           ": No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UserLaunchAgent agent(c.setup);
    const auto registered = agent.registerService();
    ASSERT_FALSE(registered.has_value());
    EXPECT_EQ(registered.error().description, c.message);
    EXPECT_FALSE(std::filesystem::exists(copy()));
    // With no property list or no home folder, registration gives up before it calls launchctl,
    // though a working one is there.
    EXPECT_EQ(takeCalls(), "");
  }
}

}  // namespace
}  // namespace quillon
