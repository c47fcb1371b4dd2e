/*
 * Checks how environment variables turn into the folders for user data, for caches and for the
 * shared store, and how a leading tilde becomes a home folder. The environment tests set variables
 * for one scope and ask for the path inside it, while the tilde test passes the home folder as an
 * argument and so runs on every platform.
 */
#include "store/store_paths.h"

#include <gtest/gtest.h>

#include "store/store.h"
#include "support/scoped_environment.h"

namespace quillon {
namespace {

using testing_support::ScopedEnvironment;

#ifdef __linux__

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
    // A null value stands for a variable that isn't set, a separate case from one set to an empty
    // string.
    const ScopedEnvironment dataHome("XDG_DATA_HOME", c.dataHome);
    const ScopedEnvironment home("HOME", c.home);
    EXPECT_EQ(userDataDirectory(), std::filesystem::path(c.expected));
  }
}

TEST(UserDataDirectory, FallsBackToTheAccountsHomeWithoutHome) {
  const ScopedEnvironment dataHome("XDG_DATA_HOME", nullptr);
  const ScopedEnvironment home("HOME", nullptr);
  const auto directory = userDataDirectory();
  // The account's home differs between machines, so only what holds everywhere is checked. The
  // assertion comes first because the lines below dereference the optional.
  ASSERT_TRUE(directory);
  EXPECT_TRUE(directory->is_absolute());
  EXPECT_EQ(directory->filename(), "share");
}

TEST(QuillonCacheDirectory, IsQuillonInTheXdgCacheFolder) {
  const struct {
    const char* name;
    const char* cacheHome;
    const char* home;
    const char* expected;
  } cases[] = {
      {"absolute cache home", "/cache/home", "/home/ann", "/cache/home/Quillon"},
      {"relative cache home is ignored", "relative/cache", "/home/ann", "/home/ann/.cache/Quillon"},
      {"empty cache home is ignored", "", "/home/ann", "/home/ann/.cache/Quillon"},
      {"no cache home", nullptr, "/home/ann", "/home/ann/.cache/Quillon"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedEnvironment cacheHome("XDG_CACHE_HOME", c.cacheHome);
    // A fixed absolute data home puts the store compared below at /data/home/Quillon, which the
    // cache folder must differ from.
    const ScopedEnvironment dataHome("XDG_DATA_HOME", "/data/home");
    const ScopedEnvironment home("HOME", c.home);
    EXPECT_EQ(quillonCacheDirectory(), std::filesystem::path(c.expected));
    // Never the store's folder, whatever the variables say.
    EXPECT_NE(quillonCacheDirectory(), Store(*userDataDirectory() / "Quillon").directory());
  }
}

TEST(StoreShared, LivesInQuillonOfTheUserDataDirectory) {
  EXPECT_EQ(Store::shared().directory(), *userDataDirectory() / "Quillon");
  EXPECT_EQ(&Store::shared(), &Store::shared());
}

#endif

// A plain join would fail two of these: appending "/Library" to a path replaces the whole path,
// and appending an empty rest leaves a trailing separator, which makes "/Users/ann/" unequal to
// "/Users/ann". An absolute folder needs no home, whereas a tilde without a home, another user's
// tilde, a relative folder and an empty one give no path.
TEST(ExpandingHome, PutsTheHomeFolderForTheLeadingTilde) {
  const std::filesystem::path home("/Users/ann");
  const struct {
    const char* folder;
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> expanded;
  } cases[] = {
      {"~/Library/Application Support", home, "/Users/ann/Library/Application Support"},
      {"~", home, "/Users/ann"},
      {"~/", home, "/Users/ann"},
      {"~//Library", home, "/Users/ann/Library"},
      {"/Library/Application Support", home, "/Library/Application Support"},
      {"/Library/Application Support", std::nullopt, "/Library/Application Support"},
      {"~/Library/Application Support", std::nullopt, std::nullopt},
      {"~bob/Library", home, std::nullopt},
      {"Library/Application Support", home, std::nullopt},
      {"", home, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(expandingHome(c.folder, c.home), c.expanded);
  }
}

#ifdef __APPLE__
TEST(UserDataDirectory, IsApplicationSupportInTheHomeFolder) {
  const ScopedEnvironment home("HOME", "/Users/ann");
  EXPECT_EQ(userDataDirectory(), std::filesystem::path("/Users/ann/Library/Application Support"));
}
#endif

}  // namespace
}  // namespace quillon
