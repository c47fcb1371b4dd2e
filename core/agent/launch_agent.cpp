#include "agent/launch_agent.h"

#include <unistd.h>

#include <memory>

#include "agent/user_launch_agent.h"
#include "util/build_locations.h"
#include "util/executable_path.h"
#include "util/home_folder.h"

#ifndef QUILLON_LAUNCH_AGENTS_FROM_BINDIR
#error "the build must define QUILLON_LAUNCH_AGENTS_FROM_BINDIR"
#endif

namespace quillon::LaunchAgent {

ServiceManager& service() {
  // A function-local static is made exactly once, even under concurrent
  // first calls, and lives to the end of the process.
  static const std::unique_ptr<ServiceManager> handle = makeAgentService(plistName);
  return *handle;
}

std::filesystem::path installedPlist() {
  const auto executable = executablePath();
  if (!executable) return {};
  return (executable->parent_path() / QUILLON_LAUNCH_AGENTS_FROM_BINDIR / plistName).lexically_normal();
}

ServiceManager& perUserService() {
  static const std::unique_ptr<ServiceManager> handle = std::make_unique<UserLaunchAgent>(
      UserLaunchAgentSetup{.plistName = std::string(plistName),
                           .installedPlist = installedPlist(),
                           .home = homeFolder(),
                           .launchctlPath = BuildLocations::launchctlPath,
                           .userId = ::getuid(),
                           .limit = BuildLocations::toolTimeLimit});
  return *handle;
}

ServiceManager& choose(ServiceManager& system, ServiceManager& perUser, bool perUserApplies) {
  if (perUserApplies && system.status() == ServiceStatus::notFound) return perUser;
  return system;
}

ServiceManager& userService() { return choose(service(), perUserService(), perUserInstallApplies); }

bool needsApproval(const ServiceManager& manager) { return manager.status() == ServiceStatus::requiresApproval; }

bool needsApproval() { return needsApproval(service()); }

Expected<void> sync(ServiceManager& manager, bool enabled) {
  // Approval is the user's step: a registration that waits for it is left
  // waiting by sync(true), and withdrawn by sync(false) all the same. A status
  // this code does not know is left alone either way.
  switch (manager.status()) {
    case ServiceStatus::notRegistered:
    case ServiceStatus::notFound:
      if (enabled) return manager.registerService();
      return {};
    case ServiceStatus::enabled:
    case ServiceStatus::requiresApproval:
      if (!enabled) return manager.unregisterService();
      return {};
  }
  return {};
}

Expected<void> sync(bool enabled) { return sync(service(), enabled); }

}  // namespace quillon::LaunchAgent
