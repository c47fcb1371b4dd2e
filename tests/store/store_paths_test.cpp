#ifdef __linux__

#include "store/store_paths.h"

#include <gtest/gtest.h>

#include "store/store.h"
#include "support/scoped_environment.h"

namespace quillon {
namespace {

using testing_support::ScopedEnvironment;

TEST(UserDataDirectory, FollowsTheXdgRules) {
  const struct {
    const char* name;
    const char* dataHome;
    const char* home;
    const char* expected;
  } cases[] = {
      {"absolute data home", "/data/home", "/home/ann", "/data/home"},
      {"relative data home is ignored", "relative/data", "/home/ann", "/home/ann/.local/share"},
      {"empty data home is ignored", "", "/home/ann", "/home/ann/.local/share"},
      {"no data home", nullptr, "/home/ann", "/home/ann/.local/share"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedEnvironment dataHome("XDG_DATA_HOME", c.dataHome);
    const ScopedEnvironment home("HOME", c.home);
    EXPECT_EQ(userDataDirectory(), std::filesystem::path(c.expected));
  }
}

TEST(UserDataDirectory, FallsBackToTheAccountsHomeWithoutHome) {
  const ScopedEnvironment dataHome("XDG_DATA_HOME", nullptr);
  const ScopedEnvironment home("HOME", nullptr);
  const auto directory = userDataDirectory();
  ASSERT_TRUE(directory);
  EXPECT_TRUE(directory->is_absolute());
  EXPECT_EQ(directory->filename(), "share");
}

TEST(StoreShared, LivesInQuillonOfTheUserDataDirectory) {
  EXPECT_EQ(Store::shared().directory(), *userDataDirectory() / "Quillon");
  EXPECT_EQ(&Store::shared(), &Store::shared());
}

}  // namespace
}  // namespace quillon

#endif
