#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace quillon {

// The service manager's status of one service, by its own numbering. Other
// values can arrive from a newer system; they are carried as they are.
enum class ServiceStatus : long {
  notRegistered = 0,
  enabled = 1,
  requiresApproval = 2,
  notFound = 3,
};

// One service as the system's service manager knows it. Reading the status
// never fails; a register or unregister request either succeeds or gives the
// service manager's own error.
class ServiceManager {
 public:
  virtual ~ServiceManager() = default;

  virtual ServiceStatus status() const = 0;
  // False for the stand-in of a system without a service manager, whose
  // notFound means that nothing could ever be found.
  virtual bool isAvailable() const { return true; }
  virtual Expected<void> registerService() = 0;
  virtual Expected<void> unregisterService() = 0;
};

// The service manager's status number as it comes, known or not.
ServiceStatus serviceStatusFrom(long raw);

// A failed register or unregister request as the service manager reports
// it: its error's description, and the error's domain and code (empty and 0
// when it gave no error at all).
struct RequestFailure {
  std::optional<std::string> description;
  std::string domain;
  long code = 0;
};

// The error of a failed register or unregister request: the service
// manager's own description, followed by the error's domain and code where
// the description does not show them (a localized text such as "Operation
// not permitted" does not; Foundation's generic one does), and by what the
// code means for the service manager's own codes, which are what tells an
// unsigned application from a refused approval. Without a description, the
// request and the code, or that no reason was given.
Error requestError(const RequestFailure& failure, std::string_view request, std::string_view plistName);

// The launch agent described by the property list `plistName`, as seen by
// this system's service manager. Where the system has none, a stand-in that
// reports notFound and refuses every request.
std::unique_ptr<ServiceManager> makeAgentService(std::string_view plistName);

}  // namespace quillon
