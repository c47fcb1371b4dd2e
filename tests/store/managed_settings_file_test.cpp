// The organization's settings file: read only when its owner alone can put
// settings there; every other file is refused whole, with the reason.

#include "store/managed_settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/temporary_folder.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

constexpr const char* kValid = R"({"schedule.intervalHours": 24, "snapshots.maxCount": 5})";

// The tail shared by the refusals of a file for its kind, owner, mode or size; the JSON syntax
// error further down has its own wording.
std::string none() { return ", so none of the organization's settings in it is used"; }

class ManagedSettingsFile : public ::testing::Test {
 public:
  testing::TemporaryFolder folder;
  // A space and a non-ASCII letter in the path check that it reaches the system calls and the
  // messages unchanged.
  fs::path etc = folder.path() / "etc quillon ü";
  fs::path file = etc / "managed.json";
  // The tests create everything as this user, so naming it as the owner lets a file pass the
  // ownership rule without root.
  uid_t me = ::geteuid();

  void SetUp() override {
    // The folder's mode is judged as well as the file's. It is set with chmod afterwards because
    // the umask has a say in the mode at creation.
    fs::create_directories(etc);
    ::chmod(etc.c_str(), 0755);
  }
  void write(const std::string& text, mode_t mode = 0644) {
    // TemporaryFolder is given the path relative to its root. The chmod that follows is needed
    // because the umask could otherwise strip bits such as the group write of 0664.
    folder.write(fs::relative(file, folder.path()).string(), text);
    ::chmod(file.c_str(), mode);
  }
  std::string userText(uid_t uid) const { return uid == 0 ? "root" : "user " + std::to_string(uid); }
};

TEST_F(ManagedSettingsFile, ReadsTheOwnersFileThatNoOneElseMayWrite) {
  write(kValid);
  const ManagedReading reading = readManagedSettingsFile(file, me);
  EXPECT_EQ(reading.source, file.string());
  EXPECT_TRUE(reading.problems.empty());
  EXPECT_EQ(reading.forced.paths, (std::vector<std::string>{"schedule.intervalHours", "snapshots.maxCount"}));
}

TEST_F(ManagedSettingsFile, NoFileOrNoFolderIsNoManagedSettings) {
  // A missing file is no problem to report: both lists stay empty, which sets it apart from a
  // refusal.
  for (const fs::path& path : {file, folder.path() / "absent" / "managed.json"}) {
    SCOPED_TRACE(path.string());
    const ManagedReading reading = readManagedSettingsFile(path, me);
    EXPECT_TRUE(reading.forced.empty());
    EXPECT_TRUE(reading.problems.empty());
  }
}

TEST_F(ManagedSettingsFile, RefusesAnyFileSomeoneElseCouldHavePutThere) {
  // make sets up one unsound file, and why gives the expected reason once make has run. The FIFO
  // has no writer, so a reader that opened it in blocking mode before checking its type would hang
  // the test.
  const struct {
    const char* name;
    std::function<void(ManagedSettingsFile&)> make;
    std::function<std::string(const ManagedSettingsFile&)> why;
  } cases[] = {
      {"a symbolic link to a sound file",
       [](ManagedSettingsFile& t) {
         // The target is a valid file of the same owner, so the link itself is the only ground for
         // refusal.
         t.folder.write("elsewhere.json", kValid);
         fs::create_symlink(t.folder.path() / "elsewhere.json", t.file);
       },
       [](const ManagedSettingsFile&) { return "it is a symbolic link, not a file of its own" + none(); }},
      {"a folder in its place", [](ManagedSettingsFile& t) { fs::create_directory(t.file); },
       [](const ManagedSettingsFile&) { return "it is not a regular file" + none(); }},
      {"a FIFO in its place", [](ManagedSettingsFile& t) { ::mkfifo(t.file.c_str(), 0644); },
       [](const ManagedSettingsFile&) { return "it is not a regular file" + none(); }},
      {"writable by its group", [](ManagedSettingsFile& t) { t.write(kValid, 0664); },
       [](const ManagedSettingsFile& t) {
         return "it can be written by others than " + t.userText(t.me) + " (mode 0664)" + none();
       }},
      {"writable by others", [](ManagedSettingsFile& t) { t.write(kValid, 0646); },
       [](const ManagedSettingsFile& t) {
         return "it can be written by others than " + t.userText(t.me) + " (mode 0646)" + none();
       }},
      {"in a folder its group may write",
       [](ManagedSettingsFile& t) {
         // The file keeps its mode of 0644 and the folder alone is at fault, since whoever may
         // write there can replace the file. The setgid bit appears in the reported mode, 2775.
         t.write(kValid);
         ::chmod(t.etc.c_str(), 02775);
       },
       [](const ManagedSettingsFile& t) {
         return "its folder " + t.etc.string() + " can be written by others than " + t.userText(t.me) + " (mode 2775)" +
                none();
       }},
      {"larger than any settings", [](ManagedSettingsFile& t) { t.write(std::string(1024 * 1024 + 1, ' ')); },
       [](const ManagedSettingsFile& t) {
         // The text is 1,048,577 bytes long, one more than the limit.
         return "Couldn't read " + t.file.string() + ": larger than 1 MiB" + none();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    // Rows leave a link, a folder or a FIFO under the same name, so the path is cleared and the
    // folder's mode reset before each. remove_all removes a link itself, not what it points to.
    fs::remove_all(file, ignored);
    ::chmod(etc.c_str(), 0755);
    c.make(*this);
    const ManagedReading reading = readManagedSettingsFile(file, me);
    EXPECT_TRUE(reading.forced.empty());
    EXPECT_EQ(reading.problems, (std::vector<SettingsProblem>{{"", c.why(*this), ""}}));
  }
}

TEST_F(ManagedSettingsFile, RefusesAFileThatIsNotTheOwners) {
  // Here the file and its folder are this user's, and the owner asked for
  // is another: the folder is refused first.
  write(kValid);
  const uid_t other = me + 1;
  const ManagedReading reading = readManagedSettingsFile(file, other);
  EXPECT_TRUE(reading.forced.empty());
  EXPECT_EQ(
      reading.problems,
      (std::vector<SettingsProblem>{
          {"", "its folder " + etc.string() + " is owned by " + userText(me) + ", not by " + userText(other) + none(),
           ""}}));
}

TEST_F(ManagedSettingsFile, RefusesAFileItCannotRead) {
  if (me == 0) GTEST_SKIP() << "root reads a file of mode 0000; the agent never runs as root";
  // Mode 0000 lets no one else write, so the rules on owner and mode are met; reading is what
  // fails.
  write(kValid, 0000);
  const ManagedReading reading = readManagedSettingsFile(file, me);
  EXPECT_EQ(reading.problems,
            (std::vector<SettingsProblem>{{"", "it can't be read (Permission denied)" + none(), ""}}));
}

TEST_F(ManagedSettingsFile, SaysWhereTheTextIsNotJson) {
  // The comma after 24 is missing. The reported column is the last character of the unexpected
  // string: "snapshots.maxCount" with its quotes is 20 characters long.
  write("{\"schedule.intervalHours\": 24\n\"snapshots.maxCount\": 5}");
  const ManagedReading reading = readManagedSettingsFile(file, me);
  EXPECT_TRUE(reading.forced.empty());
  ASSERT_EQ(reading.problems.size(), 1U);
  EXPECT_EQ(reading.problems[0].where, "line 2, column 20");
  EXPECT_EQ(managedProblemText(reading, reading.problems[0]),
            file.string() +
                ": line 2, column 20: syntax error while parsing object - unexpected string literal; expected '}', so "
                "none of the organization's settings is used");
}

// Root's own ownership, as production reads it: the machine runs the suite
// as root, where chown gives the file and its folder to anyone.
TEST_F(ManagedSettingsFile, ReadsRootsFileAndRefusesAnotherUsersAsRoot) {
  if (me != 0) GTEST_SKIP() << "only root can give files to root and to others";
  constexpr uid_t nobody = 65534;
  write(kValid);
  // kValid holds two keys, and both are in force when root owns the file and its folder.
  EXPECT_EQ(readManagedSettingsFile(file, 0).forced.paths.size(), 2U);

  // Only the file changes hands: the folder is still root's, so the reason names the file.
  ASSERT_EQ(::chown(file.c_str(), nobody, nobody), 0);
  EXPECT_EQ(readManagedSettingsFile(file, 0).problems,
            (std::vector<SettingsProblem>{{"", "it is owned by user 65534, not by root" + none(), ""}}));

  // The file goes back to root first, so that the folder is the only thing wrong.
  ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
  ASSERT_EQ(::chown(etc.c_str(), nobody, nobody), 0);
  EXPECT_EQ(readManagedSettingsFile(file, 0).problems,
            (std::vector<SettingsProblem>{
                {"", "its folder " + etc.string() + " is owned by user 65534, not by root" + none(), ""}}));
}

}  // namespace
}  // namespace quillon
