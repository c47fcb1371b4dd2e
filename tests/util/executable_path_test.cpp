/*
 * Checks that executablePath() yields the absolute path of the regular file the tests run from, so
 * the binary must be named quillon_tests.
 */
#include "util/executable_path.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(ExecutablePath, IsTheRunningTestProgramsOwnFile) {
  const auto path = executablePath();
  ASSERT_TRUE(path.has_value());
  EXPECT_TRUE(path->is_absolute());
  EXPECT_EQ(path->filename(), "quillon_tests");
  std::error_code error;
  EXPECT_TRUE(std::filesystem::is_regular_file(*path, error));
}

}  // namespace
}  // namespace quillon
