// The service manager's agent service. Objective-C++ with ARC: the service
// object is held strongly for the life of the handle; every decision is in
// portable code (service_manager.cpp, launch_agent.cpp).

#include "agent/service_manager.h"

#import <Foundation/Foundation.h>
#import <ServiceManagement/ServiceManagement.h>

#include <string>
#include <utility>

namespace quillon {
namespace {

std::optional<std::string> localizedDescription(NSError* error) {
  const char* text = error.localizedDescription.UTF8String;
  if (text == nullptr) return std::nullopt;
  return std::string(text);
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
      return std::unexpected(requestError(localizedDescription(error), "register", plistName_));
    }
  }

  Expected<void> unregisterService() override {
    @autoreleasepool {
      NSError* error = nil;
      if ([service_ unregisterAndReturnError:&error]) return {};
      return std::unexpected(requestError(localizedDescription(error), "unregister", plistName_));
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
