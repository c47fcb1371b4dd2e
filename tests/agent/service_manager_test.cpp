#include "agent/service_manager.h"

#include <gtest/gtest.h>


namespace quillon {
namespace {

TEST(ServiceStatusFrom, CarriesEveryNumberAsItComes) {
  const struct {
    long raw;
    ServiceStatus status;
  } cases[] = {
      {0, ServiceStatus::notRegistered},
      {1, ServiceStatus::enabled},
      {2, ServiceStatus::requiresApproval},
      {3, ServiceStatus::notFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(serviceStatusFrom(c.raw), c.status);
  }
  // A status that a newer system adds stays itself, so that sync and
  // needsApproval leave it alone.
  for (const long raw : {4L, -1L, 1000L}) {
    SCOPED_TRACE(raw);
    EXPECT_EQ(static_cast<long>(serviceStatusFrom(raw)), raw);
  }
}

TEST(RequestError, IsTheServiceManagersOwnDescriptionWithTheCodeItDoesNotShow) {
  const std::string generic = "The operation couldn\u2019t be completed. (SMAppServiceErrorDomain error 1.)";
  const struct {
    RequestFailure failure;
    std::string_view request;
    std::string expected;
  } cases[] = {
      // A localized description hides the code; the code is what tells
      // one failure from another.
      {{"Operation not permitted", "NSPOSIXErrorDomain", 1}, "register",
       "Operation not permitted (NSPOSIXErrorDomain error 1)"},
      {{"Operation not permitted", "SMAppServiceErrorDomain", 4}, "register",
       "Operation not permitted (SMAppServiceErrorDomain error 4: authorization failure)"},
      // Foundation's generic description shows domain and code already.
      {{generic, "SMAppServiceErrorDomain", 1}, "unregister", generic},
      {{"The operation couldn\u2019t be completed. (SMAppServiceErrorDomain error 11.)", "SMAppServiceErrorDomain", 11},
       "register",
       "The operation couldn\u2019t be completed. (SMAppServiceErrorDomain error 11.) (launch denied by user)"},
      // "error 1" is not shown by a text that shows "error 12".
      {{"Already there (SMAppServiceErrorDomain error 12)", "SMAppServiceErrorDomain", 1}, "register",
       "Already there (SMAppServiceErrorDomain error 12) (SMAppServiceErrorDomain error 1)"},
      // No description: the request and the code.
      {{std::nullopt, "SMAppServiceErrorDomain", 8}, "register",
       "Couldn't register app.quillon.agent.plist: SMAppServiceErrorDomain error 8 (job plist not found)"},
      {{"", "NSCocoaErrorDomain", 4097}, "unregister",
       "Couldn't unregister app.quillon.agent.plist: NSCocoaErrorDomain error 4097"},
      // No error at all.
      {{std::nullopt, "", 0}, "register",
       "Couldn't register app.quillon.agent.plist: the service manager gave no reason"},
      {{"", "", 0}, "unregister", "Couldn't unregister app.quillon.agent.plist: the service manager gave no reason"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(requestError(c.failure, c.request, "app.quillon.agent.plist"), Error{c.expected});
  }
}

}  // namespace
}  // namespace quillon
