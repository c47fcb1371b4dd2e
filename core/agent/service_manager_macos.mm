// The service manager's agent service. Objective-C++ with ARC: the service
// object is held strongly for the life of the handle; every decision is in
// portable code (service_manager.cpp, launch_agent.cpp).

#include "agent/service_manager.h"

#import <Foundation/Foundation.h>
#import <ServiceManagement/ServiceManagement.h>

#include <optional>
#include <string>
#include <utility>

namespace quillon {
namespace {

std::optional<std::string> text(NSString* string) {
  const char* bytes = string.UTF8String;
  if (bytes == nullptr) return std::nullopt;
  return std::string(bytes);
}

// The error as it came: a nil error gives no description, no domain and
// code 0 (messages to nil answer nil and 0).
RequestFailure failureOf(NSError* error) {
  return RequestFailure{.description = text(error.localizedDescription),
                        .domain = text(error.domain).value_or(std::string()),
                        .code = static_cast<long>(error.code)};
}

class AppService final : public ServiceManager {
 public:
  AppService(SMAppService* service, std::string plistName) : service_(service), plistName_(std::move(plistName)) {}

  ServiceStatus status() const override {
    @autoreleasepool {
      return serviceStatusFrom(static_cast<long>(service_.status));
    }
  }

  Expected<void> registerService() override {
    @autoreleasepool {
      NSError* error = nil;
      if ([service_ registerAndReturnError:&error]) return {};
      return std::unexpected(requestError(failureOf(error), "register", plistName_));
    }
  }

  Expected<void> unregisterService() override {
    @autoreleasepool {
      NSError* error = nil;
      if ([service_ unregisterAndReturnError:&error]) return {};
      return std::unexpected(requestError(failureOf(error), "unregister", plistName_));
    }
  }

 private:
  SMAppService* service_;
  std::string plistName_;
};

}  // namespace

// Looked up in the calling application's Contents/Library/LaunchAgents by
// its full file name.
std::unique_ptr<ServiceManager> makeAgentService(std::string_view plistName) {
  @autoreleasepool {
    NSString* name = [[NSString alloc] initWithBytes:plistName.data()
                                              length:plistName.size()
                                            encoding:NSUTF8StringEncoding];
    return std::make_unique<AppService>([SMAppService agentServiceWithPlistName:name], std::string(plistName));
  }
}

}  // namespace quillon
