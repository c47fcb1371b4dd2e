#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "agent/service_manager.h"
#include "util/child_process.h"
#include "util/error.h"

namespace quillon {

// What the per-user install works with. Production takes them from the
// system and the build (see LaunchAgent::userService); tests give their own.
struct UserLaunchAgentSetup {
  std::string plistName;                       // "app.quillon.agent.plist"; its stem is the label
  std::filesystem::path installedPlist;        // the property list that register copies
  std::optional<std::filesystem::path> home;   // absent: nowhere to install
  std::string launchctlPath;
  unsigned long userId = 0;                    // names the user's GUI domain, "gui/<uid>"
  ChildTimeLimit limit;
};

// The agent installed for one user without an application bundle: its
// property list in ~/Library/LaunchAgents, loaded into the user's GUI
// domain with launchctl. launchd loads every property list of that folder
// at login, so the file in place is the registration: the status is enabled
// exactly when it is there (loaded now or from the next login on), and
// notRegistered otherwise.
//
// registerService copies the installed property list atomically into the
// folder (created as needed) and bootstraps it; when launchctl fails, the
// copy is removed again, so that a failed register leaves nothing to load at
// the next login. unregisterService boots the service out when launchd has
// it loaded, then removes the file. Failures read "Couldn't register
// <plistName>: <reason>" (or "unregister"), the reason being launchctl's
// standard error, or its exit status when it said nothing.
class UserLaunchAgent final : public ServiceManager {
 public:
  explicit UserLaunchAgent(UserLaunchAgentSetup setup);

  ServiceStatus status() const override;
  Expected<void> registerService() override;
  Expected<void> unregisterService() override;

  // ~/Library/LaunchAgents/<plistName>; absent without a home folder.
  std::optional<std::filesystem::path> installedCopy() const;

 private:
  bool isLoaded() const;
  Expected<std::string> launchctl(std::initializer_list<std::string> arguments) const;
  std::unexpected<Error> refuse(std::string_view request, std::string_view reason) const;

  UserLaunchAgentSetup setup_;
  std::string label_;
  std::string domain_;
};

}  // namespace quillon
