#pragma once

#include <string_view>

#include "agent/service_manager.h"
#include "util/error.h"

namespace quillon::LaunchAgent {

// The agent's launch-service property list, as installed and as the service
// manager looks it up.
inline constexpr std::string_view plistName = "app.quillon.agent.plist";

// The process's one handle for the agent's service, made on first use (also
// when several threads ask at once) and kept until the process ends.
ServiceManager& service();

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
