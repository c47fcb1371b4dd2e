#include "util/file_io.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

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

// Someone else's hand may leave anything in place of a file: opening a FIFO
// used to wait for a writer for ever, a link to /dev/zero used to read until
// memory ran out. Now only a regular file within the limit is read, and
// anything else fails at once.
TEST(FileIo, OnlyARegularFileWithinTheLimitIsRead) {
  const testing::TemporaryFolder folder;
  const auto fifo = folder.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto endless = folder.path() / "endless";
  std::filesystem::create_symlink("/dev/zero", endless);
  std::filesystem::create_directory(folder.path() / "folder");
  folder.write("ten", "0123456789");
  folder.write("eleven", "0123456789A");
  folder.write("empty", "");
  const struct {
    const char* name;
    std::string result;  // the content, or the cause of the failure
  } cases[] = {
      {"fifo", "not a regular file"},
      {"endless", "not a regular file"},
      {"folder", "not a regular file"},
      {"ten", "0123456789"},
      {"eleven", "larger than 10 bytes"},
      {"empty", ""},
      {"missing", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder.path() / c.name;
    const auto read = readFile(path, 10);
    const bool content = c.result.empty() || c.result.starts_with("0");
    EXPECT_EQ(read ? *read : read.error().description,
              content ? c.result : "Couldn't read " + path.string() + ": " + c.result);
  }
  // A link to a regular file is followed.
  std::filesystem::create_symlink(folder.path() / "ten", folder.path() / "link");
  EXPECT_EQ(readFile(folder.path() / "link", 10), "0123456789");
}

// Appending to a FIFO blocks once no one reads it, or when its buffer is
// full: the line is dropped at once instead, with nothing written.
TEST(FileIo, AppendsGoOnlyToARegularFile) {
  const testing::TemporaryFolder folder;
  const auto fifo = folder.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto device = folder.path() / "device";
  std::filesystem::create_symlink("/dev/null", device);
  for (const auto& path : {fifo, device}) {
    SCOPED_TRACE(path.filename().string());
    const auto line = appendLine(path, "line\n");
    ASSERT_FALSE(line);
    EXPECT_EQ(line.error().description, "Couldn't write " + path.string() + ": not a regular file");
    // A FIFO without a reader may already refuse to open for writing alone.
    const auto bytes = appendToFile(path, "bytes");
    ASSERT_FALSE(bytes);
    EXPECT_TRUE(bytes.error().description.starts_with("Couldn't write " + path.string() + ": "));
  }
  // With a reader at the other end nothing reaches it either.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_FALSE(appendLine(fifo, "line\n"));
  char byte = 0;
  EXPECT_EQ(::read(reader, &byte, 1), 0);
  ::close(reader);
}

}  // namespace
}  // namespace quillon
