/*
 * Installs the agent for one user by copying its property list into the home folder's
 * Library/LaunchAgents and loading that copy with launchctl. The copy's existence is what status()
 * reports, whereas registering and unregistering also ask launchctl whether the service is loaded.
 * Both requests boot a loaded service out before they touch the copy, and stop at the first failed
 * step with an error that names the request and the reason.
 */
#include "agent/user_launch_agent.h"

#include <system_error>
#include <utility>
#include <vector>

#include "timemachine/tool_runner.h"
#include "util/atomic_file.h"
#include "util/file_io.h"

namespace quillon {

// The label and the domain are taken from setup_, since the parameter has already been moved from;
// setup_ must stay declared ahead of them. "app.quillon.agent.plist" gives the label
// "app.quillon.agent", and user 501 the domain "gui/501".
UserLaunchAgent::UserLaunchAgent(UserLaunchAgentSetup setup)
    : setup_(std::move(setup)),
      label_(std::filesystem::path(setup_.plistName).stem().string()),
      domain_("gui/" + std::to_string(setup_.userId)) {}

std::optional<std::filesystem::path> UserLaunchAgent::installedCopy() const {
  if (!setup_.home) return std::nullopt;
  return *setup_.home / "Library" / "LaunchAgents" / setup_.plistName;
}

ServiceStatus UserLaunchAgent::status() const {
  const auto copy = installedCopy();
  std::error_code error;
  // The overload with an error code does not throw: a path that can't be examined counts as not
  // registered.
  if (copy && std::filesystem::exists(*copy, error)) return ServiceStatus::enabled;
  return ServiceStatus::notRegistered;
}

Expected<void> UserLaunchAgent::registerService() {
  const auto copy = installedCopy();
  if (!copy) return refuse("register", "there is no home folder");
  // The property list that ships with the agent: a few hundred bytes.
  constexpr std::size_t kPropertyListLimit = 1024 * 1024;
  // Read before anything is changed, so an unreadable property list leaves a loaded service and an
  // earlier copy as they were.
  auto content = readFile(setup_.installedPlist, kPropertyListLimit);
  if (!content) return refuse("register", content.error().description);

  // A service still loaded from a property list that is gone would make the
  // bootstrap fail; the fresh copy is what launchd should run.
  if (isLoaded()) {
    if (auto bootedOut = launchctl({"bootout", domain_ + "/" + label_}); !bootedOut) {
      return refuse("register", bootedOut.error().description);
    }
  }
  std::error_code error;
  std::filesystem::create_directories(copy->parent_path(), error);
  if (error) return refuse("register", "Couldn't create " + copy->parent_path().string() + ": " + error.message());
  if (auto written = writeFileAtomically(*copy, *content); !written) {
    return refuse("register", written.error().description);
  }
  // launchd ignores a property list that others may write to, whatever the
  // process's umask made of it.
  std::filesystem::permissions(*copy, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                          std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                               error);
  if (auto loaded = launchctl({"bootstrap", domain_, copy->string()}); !loaded) {
    // Without its copy, status() reports notRegistered again and doesn't claim a service that
    // launchd refused. The removal's own error is not reported, so the caller gets launchctl's
    // reason.
    std::filesystem::remove(*copy, error);
    return refuse("register", loaded.error().description);
  }
  return {};
}

Expected<void> UserLaunchAgent::unregisterService() {
  const auto copy = installedCopy();
  if (!copy) return refuse("unregister", "there is no home folder");
  // Booting out comes first: if it fails, the copy is still there, status() stays enabled and the
  // request can be repeated.
  if (isLoaded()) {
    if (auto bootedOut = launchctl({"bootout", domain_ + "/" + label_}); !bootedOut) {
      return refuse("unregister", bootedOut.error().description);
    }
  }
  std::error_code error;
  // Removing a file that doesn't exist is no error here, so unregistering twice succeeds.
  std::filesystem::remove(*copy, error);
  if (error) return refuse("unregister", "Couldn't remove " + copy->string() + ": " + error.message());
  return {};
}

// Judged by whether the call succeeds, its output unused; a failure for whatever reason reads as
// not loaded, and the callers then skip the bootout.
bool UserLaunchAgent::isLoaded() const { return launchctl({"print", domain_ + "/" + label_}).has_value(); }

Expected<std::string> UserLaunchAgent::launchctl(std::initializer_list<std::string> arguments) const {
  return run(setup_.launchctlPath, std::vector<std::string>(arguments), setup_.limit);
}

std::unexpected<Error> UserLaunchAgent::refuse(std::string_view request, std::string_view reason) const {
  return failure("Couldn't " + std::string(request) + " " + setup_.plistName + ": " + std::string(reason));
}

}  // namespace quillon
