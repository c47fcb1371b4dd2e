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

TEST(RequestError, IsTheServiceManagersOwnDescriptionUnchanged) {
  EXPECT_EQ(requestError("Operation not permitted", "register", "app.quillon.agent.plist"),
            Error{"Operation not permitted"});
  EXPECT_EQ(requestError("The operation couldn\u2019t be completed. (SMAppServiceErrorDomain error 1.)", "unregister",
                         "app.quillon.agent.plist"),
            Error{"The operation couldn\u2019t be completed. (SMAppServiceErrorDomain error 1.)"});
  EXPECT_EQ(requestError(std::nullopt, "register", "app.quillon.agent.plist"),
            Error{"Couldn't register app.quillon.agent.plist: the service manager gave no reason"});
  EXPECT_EQ(requestError("", "unregister", "app.quillon.agent.plist"),
            Error{"Couldn't unregister app.quillon.agent.plist: the service manager gave no reason"});
}

}  // namespace
}  // namespace quillon
