#include "agent/service_manager.h"

#include <string>

namespace quillon {
namespace {

// Linux has no counterpart of the launch agents' service manager: nothing can
// find the property list, and a request has nobody to go to.
class NoServiceManager final : public ServiceManager {
 public:
  explicit NoServiceManager(std::string_view plistName) : plistName_(plistName) {}

  ServiceStatus status() const override { return ServiceStatus::notFound; }
  bool isAvailable() const override { return false; }

  Expected<void> registerService() override { return refuse("register"); }
  Expected<void> unregisterService() override { return refuse("unregister"); }

 private:
  std::unexpected<Error> refuse(std::string_view request) const {
    return failure("Couldn't " + std::string(request) + " " + plistName_ +
                   ": there is no service manager on this system");
  }

  std::string plistName_;
};

}  // namespace

std::unique_ptr<ServiceManager> makeAgentService(std::string_view plistName) {
  return std::make_unique<NoServiceManager>(plistName);
}

}  // namespace quillon
