#include "agent/service_manager.h"

#include <string>

namespace quillon {

ServiceStatus serviceStatusFrom(long raw) { return static_cast<ServiceStatus>(raw); }

Error requestError(const std::optional<std::string>& description, std::string_view request,
                   std::string_view plistName) {
  if (description && !description->empty()) return Error{*description};
  return Error{"Couldn't " + std::string(request) + " " + std::string(plistName) +
               ": the service manager gave no reason"};
}

}  // namespace quillon
