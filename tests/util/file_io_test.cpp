#include "util/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temporary_folder.h"

namespace quillon {
namespace {

TEST(FileIo, AppendCreatesTheFileThenAddsToItsEnd) {
  const testing::TemporaryFolder folder;
  const auto path = folder.path() / "log";
  ASSERT_TRUE(appendToFile(path, "one\n"));
  ASSERT_TRUE(appendToFile(path, "two\n"));
  EXPECT_EQ(*readFile(path), "one\ntwo\n");
}

TEST(FileIo, ErrorsNameTheFileAndTheCause) {
  const testing::TemporaryFolder folder;
  const auto missing = folder.path() / "missing" / "log";
  const auto read = readFile(missing);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().description, "Couldn't read " + missing.string() + ": No such file or directory");
  const auto appended = appendToFile(missing, "x");
  ASSERT_FALSE(appended);
  EXPECT_EQ(appended.error().description, "Couldn't write " + missing.string() + ": No such file or directory");
}

TEST(FileIo, ReadsFilesLargerThanOneBuffer) {
  const testing::TemporaryFolder folder;
  const auto path = folder.path() / "big";
  std::string content;
  for (int i = 0; i < 100000; ++i) content += std::to_string(i) + ",";
  ASSERT_TRUE(appendToFile(path, content));
  EXPECT_EQ(*readFile(path), content);
}

}  // namespace
}  // namespace quillon
