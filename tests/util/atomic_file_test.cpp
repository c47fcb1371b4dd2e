#include "util/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "support/temporary_folder.h"
#include "util/file_io.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFile, CreatesAndReplacesTheTargetLeavingNothingElse) {
  const testing::TemporaryFolder folder;
  const fs::path target = folder.path() / "state.json";
  ASSERT_TRUE(writeFileAtomically(target, "first"));
  ASSERT_TRUE(writeFileAtomically(target, "second, longer"));
  EXPECT_EQ(*readFile(target), "second, longer");
  EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"state.json"});
}

// A writer killed before its rename leaves its temporary file behind. The
// next write removes those of its own target that are old enough to be
// certainly abandoned, and nothing else.
TEST(AtomicFile, AWriteRemovesTheOldTemporaryFilesOfItsTargetOnly) {
  const testing::TemporaryFolder folder;
  const fs::path target = folder.path() / "state.json";
  const auto now = fs::file_time_type::clock::now();
  const struct {
    const char* name;
    fs::file_time_type written;
    bool kept;
  } files[] = {
      {".state.json.0123456789abcdef.tmp", now - std::chrono::hours(1), false},
      {".state.json.00000000000000ff.tmp", now - std::chrono::minutes(11), false},
      {".state.json.fedcba9876543210.tmp", now - std::chrono::minutes(1), true},
      {".settings.json.0123456789abcdef.tmp", now - std::chrono::hours(1), true},
      {".state.json.0123456789ABCDEF.tmp", now - std::chrono::hours(1), true},
      {".state.json.tmp", now - std::chrono::hours(1), true},
      {"state.json.0123456789abcdef.tmp", now - std::chrono::hours(1), true},
      {".state.json.0123456789abcdef0.tmp", now - std::chrono::hours(1), true},
  };
  for (const auto& file : files) {
    std::ofstream(folder.path() / file.name) << "left behind";
    fs::last_write_time(folder.path() / file.name, file.written);
  }
  ASSERT_TRUE(writeFileAtomically(target, "content"));
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    EXPECT_EQ(fs::exists(folder.path() / file.name), file.kept);
  }
  EXPECT_EQ(*readFile(target), "content");
}

TEST(AtomicFile, RemovesTheTemporaryFileWhenTheRenameFails) {
  const testing::TemporaryFolder folder;
  const fs::path target = folder.path() / "state.json";
  fs::create_directory(target);
  fs::create_directory(target / "occupied");
  const auto written = writeFileAtomically(target, "content");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().description, "Couldn't write " + target.string() + ": Is a directory");
  EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"state.json"});
}

TEST(AtomicFile, FailsWithoutAFolderAndNamesTheFile) {
  const testing::TemporaryFolder folder;
  const fs::path target = folder.path() / "missing" / "state.json";
  const auto written = writeFileAtomically(target, "content");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().description, "Couldn't write " + target.string() + ": No such file or directory");
}

TEST(AtomicFile, ReplacesALinkInsteadOfWritingThroughIt) {
  const testing::TemporaryFolder folder;
  const fs::path elsewhere = folder.path() / "elsewhere";
  std::ofstream(elsewhere) << "untouched";
  fs::create_symlink(elsewhere, folder.path() / "state.json");
  ASSERT_TRUE(writeFileAtomically(folder.path() / "state.json", "new"));
  EXPECT_FALSE(fs::is_symlink(folder.path() / "state.json"));
  EXPECT_EQ(*readFile(folder.path() / "state.json"), "new");
  EXPECT_EQ(*readFile(elsewhere), "untouched");
}

// A writer process replaces the file over and over with one of two large
// contents while this process reads it: every read must be one of the two
// whole, never a mixture or a prefix.
TEST(AtomicFile, AConcurrentReaderNeverSeesAPartialFile) {
  const testing::TemporaryFolder folder;
  const fs::path target = folder.path() / "settings.json";
  const std::string a(1 << 20, 'a');
  const std::string b(1 << 19, 'b');
  ASSERT_TRUE(writeFileAtomically(target, a));

  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    for (int i = 0; i < 60; ++i) {
      if (!writeFileAtomically(target, i % 2 == 0 ? b : a)) ::_exit(1);
    }
    ::_exit(0);
  }
  int reads = 0;
  int status = 0;
  while (::waitpid(writer, &status, WNOHANG) == 0) {
    const auto content = readFile(target);
    ASSERT_TRUE(content);
    ASSERT_TRUE(*content == a || *content == b) << "a read of " << content->size() << " bytes";
    ++reads;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GT(reads, 0);
  EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"settings.json"});
}

}  // namespace
}  // namespace quillon
