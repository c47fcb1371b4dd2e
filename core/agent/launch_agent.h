#pragma once

#include <filesystem>
#include <string_view>

#include "agent/service_manager.h"
#include "store/store_paths.h"
#include "util/error.h"

namespace quillon::LaunchAgent {

// The agent's launch-service property list, as installed and as the service
// manager looks it up.
inline constexpr std::string_view plistName = "app.quillon.agent.plist";
static_assert(plistName.starts_with(agentIdentifier) && plistName.substr(agentIdentifier.size()) == ".plist",
              "the plist's stem, the label, is the agent's identifier");

// The process's one handle for the agent's service, made on first use (also
// when several threads ask at once) and kept until the process ends.
ServiceManager& service();

// On the Mac outside an application bundle the service manager finds no
// property list; people then install the agent for themselves instead (see
// user_launch_agent.h). Elsewhere nothing can load it.
#ifdef __APPLE__
inline constexpr bool perUserInstallApplies = true;
#else
inline constexpr bool perUserInstallApplies = false;
#endif

// The property list as `cmake --install` puts it, found from the running
// executable: <prefix>/share/quillon/LaunchAgents/ beside <prefix>/bin/.
// Empty when the executable's path is unknown.
std::filesystem::path installedPlist();

// The process's one handle for the per-user install of the installed
// property list, for the user running the process.
ServiceManager& perUserService();

// The registration that people manage: the service manager's own, unless it
// finds no property list (notFound) and `perUserApplies`; then `perUser`.
ServiceManager& choose(ServiceManager& system, ServiceManager& perUser, bool perUserApplies);

// choose(service(), perUserService(), perUserInstallApplies), the status
// asked afresh on every call: what `quillon register`, `unregister` and
// `status` act on.
ServiceManager& userService();

// True exactly when the registration waits for the user's approval. The
// status is asked afresh on every call.
bool needsApproval(const ServiceManager& manager);
bool needsApproval();

// Brings the registration into the registered state (`enabled` true) or the
// unregistered one (false), asking for the status once. A failed register or
// unregister request gives the service manager's error unchanged.
Expected<void> sync(ServiceManager& manager, bool enabled);
Expected<void> sync(bool enabled);

}  // namespace quillon::LaunchAgent
