/*
 * Checks how the agent's registration follows the on/off switch: which request a given service
 * status leads to, how errors come back, and which service manager is used. The table tests hand
 * LaunchAgent a fake manager with a preset status, then look at the requests it recorded or at the
 * address that was chosen. Later tests call the process's real handle, which on a system other
 * than macOS reports that nothing was found. The last ones read the property lists from the source
 * tree, so they depend on its folder layout.
 */
#include "agent/launch_agent.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <latch>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "util/executable_path.h"
#include "util/property_list.h"

namespace quillon {
namespace {

// Answers with a fixed status and records the requests it receives.
class FakeServiceManager final : public ServiceManager {
 public:
  explicit FakeServiceManager(ServiceStatus status) : status_(status) {}

  ServiceStatus status() const override { return status_; }
  Expected<void> registerService() override { return answer("register"); }
  Expected<void> unregisterService() override { return answer("unregister"); }

  // In call order. Reading the status leaves no trace here, so an empty list means that no change
  // was asked for.
  std::vector<std::string> requests;
  // Left as constructed it means success; a test assigns a failure to make both requests fail.
  Expected<void> reply;

 private:
  // Records before it answers, so a request that fails is counted too.
  Expected<void> answer(const char* request) {
    requests.emplace_back(request);
    return reply;
  }

  // A request doesn't change it: after "register" the fake still reports the status it was built
  // with.
  ServiceStatus status_;
};

// Stands for a status the code has no name for. The tables expect no request for it in either
// direction and no call for approval.
constexpr auto kUnknownStatus = static_cast<ServiceStatus>(7);

TEST(LaunchAgentSync, MakesTheRequestOfEachCellOfTheTable) {
  using Requests = std::vector<std::string>;
  // A request is expected only where it would change something. Enabling while approval is pending
  // asks for nothing, since the agent is registered already, but disabling in that same state must
  // unregister it.
  const struct {
    const char* name;
    ServiceStatus status;
    bool enabled;
    Requests requests;
  } cases[] = {
      {"enable, not registered", ServiceStatus::notRegistered, true, {"register"}},
      {"enable, enabled", ServiceStatus::enabled, true, {}},
      {"enable, requires approval", ServiceStatus::requiresApproval, true, {}},
      {"enable, not found", ServiceStatus::notFound, true, {"register"}},
      {"enable, unknown status", kUnknownStatus, true, {}},
      {"disable, not registered", ServiceStatus::notRegistered, false, {}},
      {"disable, enabled", ServiceStatus::enabled, false, {"unregister"}},
      {"disable, requires approval", ServiceStatus::requiresApproval, false, {"unregister"}},
      {"disable, not found", ServiceStatus::notFound, false, {}},
      {"disable, unknown status", kUnknownStatus, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServiceManager manager(c.status);
    const Expected<void> result = LaunchAgent::sync(manager, c.enabled);
    // Rows that make no request must report success as well.
    EXPECT_TRUE(result.has_value());
    EXPECT_EQ(manager.requests, c.requests);
  }
}

// Covers just the four cells that make a request; in the others the manager's reply would never be
// asked for.
TEST(LaunchAgentSync, PassesOnTheServiceManagersErrorUnchanged) {
  const struct {
    const char* name;
    ServiceStatus status;
    bool enabled;
  } cases[] = {
      {"register", ServiceStatus::notRegistered, true},
      {"register when not found", ServiceStatus::notFound, true},
      {"unregister", ServiceStatus::enabled, false},
      {"unregister while awaiting approval", ServiceStatus::requiresApproval, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServiceManager manager(c.status);
    // The typographic apostrophe makes the comparison below also notice a change to non-ASCII
    // text.
    manager.reply = failure("The operation couldn\u2019t be completed. Operation not permitted");
    const Expected<void> result = LaunchAgent::sync(manager, c.enabled);
    // Fatal, because reading the error of a successful result would be invalid.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), Error{"The operation couldn\u2019t be completed. Operation not permitted"});
    // One request means that a failure is neither retried nor followed by the opposite request.
    EXPECT_EQ(manager.requests.size(), 1u);
  }
}

TEST(LaunchAgentNeedsApproval, IsTrueOnlyWhileTheUserHasToApprove) {
  const struct {
    const char* name;
    ServiceStatus status;
    bool needsApproval;
  } cases[] = {
      {"not registered", ServiceStatus::notRegistered, false},
      {"enabled", ServiceStatus::enabled, false},
      {"requires approval", ServiceStatus::requiresApproval, true},
      {"not found", ServiceStatus::notFound, false},
      {"unknown status", kUnknownStatus, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Being const, the manager can be asked for its status but not for a registration, so the
    // question can't have that side effect.
    const FakeServiceManager manager(c.status);
    EXPECT_EQ(LaunchAgent::needsApproval(manager), c.needsApproval);
  }
}

// Each test runs in a process of its own, so these are the first calls: a
// handle made per thread, or made again by a racing first call, would show.
TEST(LaunchAgentService, IsOneHandleForTheWholeProcessWhenFirstAskedFromManyThreads) {
  constexpr std::size_t kThreads = 8;
  // Sized beforehand, so every thread writes an element of its own and no lock is needed.
  std::vector<const ServiceManager*> seen(kThreads);
  // Holds the threads back until all eight have arrived, so that their first calls overlap as
  // closely as possible.
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t index = 0; index < kThreads; ++index) {
    threads.emplace_back([&, index] {
      start.arrive_and_wait();
      seen[index] = &LaunchAgent::service();
    });
  }
  // Joining makes the threads' writes visible before they are read below.
  for (std::thread& thread : threads) thread.join();
  for (const ServiceManager* handle : seen) EXPECT_EQ(handle, &LaunchAgent::service());
}

TEST(LaunchAgentService, FindsNoServiceManagerOnThisSystem) {
#ifdef __APPLE__
  GTEST_SKIP() << "macOS has a real service manager";
#endif
  EXPECT_EQ(LaunchAgent::service().status(), ServiceStatus::notFound);
  EXPECT_FALSE(LaunchAgent::needsApproval());
  // With the status "not found" there is nothing to unregister, so disabling succeeds, while
  // enabling goes on to register and fails.
  EXPECT_EQ(LaunchAgent::sync(false), Expected<void>());

  const Expected<void> registered = LaunchAgent::sync(true);
  ASSERT_FALSE(registered.has_value());
  EXPECT_EQ(registered.error().description,
            "Couldn't register app.quillon.agent.plist: there is no service manager on this "
            "system");
  // Called directly, since sync makes no unregister request at this status.
  const Expected<void> unregistered = LaunchAgent::service().unregisterService();
  ASSERT_FALSE(unregistered.has_value());
  EXPECT_EQ(unregistered.error().description,
            "Couldn't unregister app.quillon.agent.plist: there is no service manager on this "
            "system");
}

TEST(LaunchAgentChoose, TakesThePerUserInstallOnlyWhereItAppliesAndNothingFindsThePropertyList) {
  const struct {
    const char* name;
    ServiceStatus systemStatus;
    bool perUserApplies;
    bool perUser;
  } cases[] = {
      {"Mac, not found", ServiceStatus::notFound, true, true},
      {"Mac, not registered", ServiceStatus::notRegistered, true, false},
      {"Mac, enabled", ServiceStatus::enabled, true, false},
      {"Mac, requires approval", ServiceStatus::requiresApproval, true, false},
      {"Mac, unknown status", kUnknownStatus, true, false},
      {"elsewhere, not found", ServiceStatus::notFound, false, false},
      {"elsewhere, enabled", ServiceStatus::enabled, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServiceManager system(c.systemStatus);
    FakeServiceManager perUser(ServiceStatus::notRegistered);
    ServiceManager& chosen = LaunchAgent::choose(system, perUser, c.perUserApplies);
    // Compares addresses: what matters is which of the two objects comes back.
    EXPECT_EQ(&chosen, c.perUser ? static_cast<ServiceManager*>(&perUser) : &system);
  }
}

TEST(LaunchAgentUserService, IsTheStandInWhereNoPerUserInstallApplies) {
  if (LaunchAgent::perUserInstallApplies) GTEST_SKIP() << "the Mac has a per-user install";
  EXPECT_EQ(&LaunchAgent::userService(), &LaunchAgent::service());
}

// For a test program at /opt/q/bin/tests the expected path is
// /opt/q/share/quillon/LaunchAgents/app.quillon.agent.plist.
TEST(LaunchAgentInstalledPlist, LiesInTheSharedDataFolderBesideTheExecutablesFolder) {
  const auto executable = executablePath();
  ASSERT_TRUE(executable.has_value());
  EXPECT_EQ(LaunchAgent::installedPlist(),
            executable->parent_path().parent_path() / "share/quillon/LaunchAgents/app.quillon.agent.plist");
}

TEST(LaunchAgentPropertyList, IsShippedUnderTheNameTheServiceManagerIsAskedFor) {
  const std::filesystem::path sources = std::filesystem::path(QUILLON_TEST_DATA_DIR).parent_path().parent_path();
  std::ifstream file(sources / "agent" / std::string(LaunchAgent::plistName));
  ASSERT_TRUE(file.is_open()) << "no agent/" << LaunchAgent::plistName;
  std::stringstream text;
  text << file.rdbuf();
  // The label is the file's name without its extension, as launchd expects.
  EXPECT_NE(text.str().find("<key>Label</key>\n\t<string>app.quillon.agent</string>"), std::string::npos);
  // The source file is still a template, so the placeholder that CMake replaces with the install
  // folder must stand here literally.
  EXPECT_NE(text.str().find("<string>@CMAKE_INSTALL_FULL_BINDIR@/quillon-agent</string>"), std::string::npos);
}

// On failure it notes the fault and returns an empty dictionary, as a fatal assertion can't be
// used in a function that returns a value. The caller's own assertions on required keys then stop
// the test.
PropertyList::Dictionary propertyListIn(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  const auto list = parsePropertyList(bytes.str());
  if (!list || list->as<PropertyList::Dictionary>() == nullptr) {
    ADD_FAILURE() << path << " is not a property list holding a dictionary";
    return {};
  }
  return *list->as<PropertyList::Dictionary>();
}

// The companion application's bundle carries its own property list, which
// names the agent relative to the bundle, as the service manager requires.
// Apart from how it names the program it must run the agent just as the
// per-user one does.
TEST(LaunchAgentPropertyList, InTheBundleNamesTheBundlesAgentAndRunsItAsThePerUserOne) {
  const std::filesystem::path sources = std::filesystem::path(QUILLON_TEST_DATA_DIR).parent_path().parent_path();
  auto bundle = propertyListIn(sources / "agent" / "bundle" / std::string(LaunchAgent::plistName));
  auto perUser = propertyListIn(sources / "agent" / std::string(LaunchAgent::plistName));

  ASSERT_NE(entry(bundle, "BundleProgram"), nullptr);
  EXPECT_EQ(*entry(bundle, "BundleProgram"), PropertyList(std::string("Contents/MacOS/quillon-agent")));
  EXPECT_EQ(entry(bundle, "ProgramArguments"), nullptr);
  ASSERT_NE(entry(perUser, "ProgramArguments"), nullptr);
  EXPECT_EQ(entry(perUser, "BundleProgram"), nullptr);
  ASSERT_NE(entry(bundle, "Label"), nullptr);
  EXPECT_EQ(*entry(bundle, "Label"), PropertyList(std::string("app.quillon.agent")));

  // With the one key that may differ taken out of each, comparing the whole dictionaries catches
  // any other setting that was changed in just one of the two files.
  bundle.erase("BundleProgram");
  perUser.erase("ProgramArguments");
  EXPECT_EQ(bundle, perUser);
}

}  // namespace
}  // namespace quillon
