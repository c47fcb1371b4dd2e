#include "util/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A line cut short by a full disk or a killed writer loses only itself: the
// next line does not continue it.
TEST(FileIo, AnAppendedLineNeverContinuesALineCutShort) {
  const testing::TemporaryFolder folder;
  const auto path = folder.path() / "log";
  const struct {
    std::string before;
    std::string after;
  } cases[] = {
      {"", "new\n"},
      {"one\n", "one\nnew\n"},
      {"one\n{\"cut", "one\n{\"cut\nnew\n"},
      {"\n", "\nnew\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    std::filesystem::remove(path);
    if (!c.before.empty()) {
      ASSERT_TRUE(appendToFile(path, c.before));
    }
    ASSERT_TRUE(appendLine(path, "new\n"));
    EXPECT_EQ(*readFile(path), c.after);
  }
  // A log that may be written but not read still gets its lines.
  ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
  if (::geteuid() != 0) {
    ASSERT_TRUE(appendLine(path, "blind\n"));
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(*readFile(path), "\nnew\nblind\n");
  }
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

// A small record of the store is read only as what it claims to be: a
// regular file of bounded size, and never by waiting on a FIFO in its place.
TEST(FileIo, ReadsOnlyASmallRegularFile) {
  const testing::TemporaryFolder folder;
  EXPECT_EQ(readRegularFile(folder.write("small", "12345"), 5).value_or("?"), "12345");
  EXPECT_EQ(readRegularFile(folder.write("empty", ""), 5).value_or("?"), "");

  const auto large = folder.write("large", "123456");
  const auto fifo = folder.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::filesystem::path path;
    std::string why;
  } refused[] = {
      {large, "larger than 5 bytes"},
      {fifo, "not a regular file"},
      {folder.path(), "not a regular file"},
      {folder.path() / "missing", "No such file or directory"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path.string());
    const auto read = readRegularFile(c.path, 5);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().description, "Couldn't read " + c.path.string() + ": " + c.why);
  }
}

}  // namespace
}  // namespace quillon
