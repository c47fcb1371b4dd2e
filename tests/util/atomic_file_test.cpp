#include "util/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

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

// A file kept elsewhere and linked into place (a folder of dotfiles) stays
// linked: the write replaces the file that the link leads to, in that file's
// folder, and leaves nothing behind in either folder.
TEST(AtomicFile, WritesThroughALinkAndKeepsTheLink) {
  const struct {
    const char* what;
    std::vector<std::pair<const char*, const char*>> links;  // link, what it holds, in the order made
    const char* file;                                        // where the content lands
    bool exists;
  } cases[] = {
      {"a relative link", {{"store/state.json", "../kept/state.json"}}, "kept/state.json", true},
      {"an absolute link", {{"store/state.json", "<folder>/kept/state.json"}}, "kept/state.json", true},
      {"two links in a row",
       {{"kept/middle.json", "state.json"}, {"store/state.json", "../kept/middle.json"}},
       "kept/state.json",
       true},
      {"a link to a file not yet there", {{"store/state.json", "../kept/state.json"}}, "kept/state.json", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::TemporaryFolder folder;
    fs::create_directories(folder.path() / "store");
    fs::create_directories(folder.path() / "kept");
    if (c.exists) folder.write(c.file, "old");
    for (const auto& [link, holds] : c.links) {
      std::string text = holds;
      if (text.starts_with("<folder>")) text = folder.path().string() + text.substr(8);
      fs::create_symlink(text, folder.path() / link);
    }
    ASSERT_TRUE(writeFileAtomically(folder.path() / "store/state.json", "new"));
    EXPECT_TRUE(fs::is_symlink(folder.path() / "store/state.json"));
    EXPECT_EQ(*readFile(folder.path() / c.file), "new");
    EXPECT_EQ(*readFile(folder.path() / "store/state.json"), "new");
    EXPECT_EQ(entries(folder.path() / "store"), std::vector<std::string>{"state.json"});
    EXPECT_FALSE(fs::is_symlink(folder.path() / c.file));
    for (const auto& name : entries(folder.path() / "kept")) EXPECT_FALSE(name.ends_with(".tmp")) << name;
  }
}

// A file that its owner made private stays private, whatever the process's
// umask; a new file gets the umask's defaults.
TEST(AtomicFile, KeepsThePermissionsOfTheFileItReplaces) {
  const testing::TemporaryFolder folder;
  const mode_t previous = ::umask(022);
  const struct {
    const char* what;
    std::optional<mode_t> before;
    mode_t after;
  } cases[] = {
      {"private", 0600, 0600}, {"group-readable", 0640, 0640}, {"read-only", 0400, 0400}, {"new", std::nullopt, 0644}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path target = folder.path() / (std::string(c.what) + ".json");
    if (c.before) {
      folder.write(target.filename().string(), "old");
      ::chmod(target.c_str(), *c.before);
    }
    ASSERT_TRUE(writeFileAtomically(target, "new"));
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(static_cast<mode_t>(status.st_mode & 07777), c.after);
    EXPECT_EQ(*readFile(target), "new");
  }
  ::umask(previous);
}

// A link is followed only to a regular file, or to none yet, and only when
// it is the writer's own: a process of root must not write where a user's
// link points it. The write fails, and the link and what it leads to stay.
TEST(AtomicFile, RefusesALinkOfAnotherUserOrOneThatLeadsToSomethingElse) {
  const testing::TemporaryFolder folder;
  const fs::path link = folder.path() / "settings.json";
  const fs::path elsewhere = folder.write("elsewhere", "untouched");
  const fs::path fifo = folder.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(folder.path() / "folder");
  struct Case {
    const char* what;
    fs::path leadsTo;
    bool othersLink;
    std::string error;
  };
  std::vector<Case> cases = {
      {"a FIFO", fifo, false, "the link leads to " + fifo.string() + ", not a regular file"},
      {"a folder", folder.path() / "folder", false,
       "the link leads to " + (folder.path() / "folder").string() + ", not a regular file"},
  };
  // Only root can give a link to another user.
  if (::geteuid() == 0) cases.push_back({"another user's link", elsewhere, true, "the link belongs to another user"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(link);
    fs::create_symlink(c.leadsTo, link);
    if (c.othersLink) {
      ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
    }
    const auto written = writeFileAtomically(link, "new");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().description, "Couldn't write " + link.string() + ": " + c.error);
    EXPECT_TRUE(fs::is_symlink(link));
  }
  EXPECT_EQ(*readFile(elsewhere), "untouched");
  EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"elsewhere", "fifo", "folder", "settings.json"}));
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
