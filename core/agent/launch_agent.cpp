#include "agent/launch_agent.h"

#include <memory>

namespace quillon::LaunchAgent {

ServiceManager& service() {
  // A function-local static is made exactly once, even under concurrent
  // first calls, and lives to the end of the process.
  static const std::unique_ptr<ServiceManager> handle = makeAgentService(plistName);
  return *handle;
}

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
