// Drives the built simulator as the agent would, one command line at a time,
// and checks what it prints and what it leaves in its state folder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "util/libplist.h"

namespace {

namespace fs = std::filesystem;

// The status stays -1 when the command couldn't be started, and is also -1 when it didn't exit
// normally, so it can't be mistaken for an exit code.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// A file that can't be opened reads as empty text, so a missing one shows up in the caller's
// comparison.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The final newline adds no empty line: "a\nb\n" gives two lines.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

using Plist = quillon::libplist::Owned;

Plist parse(const std::string& bytes) { return quillon::libplist::read(bytes); }

std::uint64_t unsignedAt(plist_t dict, const char* key) {
  // A missing or non-integer entry yields 99, which fails the tests' checks for 0, for 1 and for
  // more than 500.
  std::uint64_t value = 99;
  plist_t node = plist_dict_get_item(dict, key);
  if (node && plist_get_node_type(node) == quillon::libplist::kInteger) plist_get_uint_val(node, &value);
  return value;
}

std::string textAt(plist_t dict, const char* key) {
  plist_t node = plist_dict_get_item(dict, key);
  // The marker tells an absent key from one that holds an empty string.
  if (!node || plist_get_node_type(node) != PLIST_STRING) return "<none>";
  char* value = nullptr;
  plist_get_string_val(node, &value);
  const quillon::libplist::OwnedText owned(value);
  return value ? value : "";
}

// Gives each test a folder of its own and runs the simulator as a separate process for each
// command, so whatever one command hands to the next has to pass through the files there.
class Tmsim : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tmsim-test-XXXXXX").string();
    // mkdtemp replaces the X's inside the string itself, so the folder's name is known only after
    // the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // Processes started by popen inherit the variable, which is how commands without a folder
    // argument find this sandbox.
    setenv("QUILLON_TMSIM_DIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    // A failed test keeps its folder, with the state and the last command's error output still in
    // it.
    if (!HasFailure()) fs::remove_all(folder_);
  }

  Outcome run(const std::vector<std::string>& arguments) {
    std::string command = TMSIM_PATH;
    // The quotes stop the shell from splitting or expanding an argument; one that contains a
    // single quote itself would break the command.
    for (const auto& a : arguments) command += " '" + a + "'";
    // popen passes on only standard output, so errors take a detour through a file that each run
    // overwrites.
    command += " 2>'" + (folder_ / "stderr").string() + "'";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    char buffer[4096];
    // Appending by count keeps zero bytes, and the loop ends when fread returns 0.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) outcome.out.append(buffer, n);
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.err = readAll(folder_ / "stderr");
    return outcome;
  }

  void init(const std::vector<std::string>& options) {
    std::vector<std::string> arguments{"--sim-init", folder_.string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const Outcome prepared = run(arguments);
    // A failed assertion leaves this helper only; the test that called it carries on.
    ASSERT_EQ(prepared.status, 0) << prepared.err;
  }

  std::vector<std::string> listing() {
    const Outcome listed = run({"listlocalsnapshotdates", "/"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    return linesOf(listed.out);
  }

  Plist status() {
    const Outcome reported = run({"status", "-X"});
    EXPECT_EQ(reported.status, 0) << reported.err;
    // The caller owns the tree, and nodes taken from it die with it. Using status().get() inside
    // one expression works because the temporary lives to the end of that expression.
    return parse(reported.out);
  }

  // The backup dates of the first destination in the binary preferences file.
  std::vector<double> recordedDates() {
    const std::string bytes = readAll(folder_ / "com.apple.TimeMachine.plist");
    // "bplist00" opens a binary property list, so this fails if the preferences were written as
    // XML.
    EXPECT_EQ(bytes.substr(0, 8), "bplist00");
    const Plist root = parse(bytes);
    std::vector<double> dates;
    plist_t list = plist_dict_get_item(root.get(), "Destinations");
    plist_t snapshotDates = plist_dict_get_item(plist_array_get_item(list, 0), "SnapshotDates");
    for (std::uint32_t i = 0; i < plist_array_get_size(snapshotDates); ++i) {
      const auto seconds = quillon::libplist::dateSeconds(plist_array_get_item(snapshotDates, i));
      // dateSeconds counts from the property-list reference date, and the constant shifts that to
      // Unix time. A date that can't be read would show up as the constant alone.
      dates.push_back(978307200.0 + seconds.value_or(0));
    }
    return dates;
  }

  fs::path folder_;
};

double now() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

TEST_F(Tmsim, ListsAndDeletesLocalSnapshotsOldestFirst) {
  // The ages are out of order on purpose: the ascending check below then depends on the
  // simulator's sorting.
  init({"--snapshots-aged-days", "1,40,3,10", "--destination", "Backups"});
  const std::vector<std::string> before = listing();
  // One heading and four snapshots.
  ASSERT_EQ(before.size(), 5u);
  EXPECT_EQ(before[0], "Snapshot dates for disk /:");
  // Starts at 2 so that the heading at 0 isn't compared; stamps compare correctly as text.
  for (std::size_t i = 2; i < before.size(); ++i) EXPECT_LT(before[i - 1], before[i]);

  // The first entry after the heading is the oldest snapshot, the one aged 40 days.
  const Outcome deleted = run({"deletelocalsnapshots", before[1]});
  EXPECT_EQ(deleted.status, 0);
  EXPECT_EQ(deleted.out, "Deleted local snapshot '" + before[1] + "'\n");
  EXPECT_EQ(listing(), (std::vector<std::string>{before[0], before[2], before[3], before[4]}));

  // Deleting the same stamp again must fail, which shows that the first deletion was saved.
  const Outcome again = run({"deletelocalsnapshots", before[1]});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "Failed to delete local snapshot '" + before[1] + "': no such snapshot\n");
}

TEST_F(Tmsim, ThinsTheOldestSnapshotsUntilTheAmountIsFreed) {
  init({"--snapshots-aged-days", "1,2,3,4", "--snapshot-bytes", "1000"});
  const std::vector<std::string> before = listing();
  // Each snapshot holds 1000 bytes, so one isn't enough for 1500 and the second brings the total
  // to 2000. The ones aged 4 and 3 days go, and those aged 2 and 1 stay.
  const Outcome thinned = run({"thinlocalsnapshots", "/", "1500", "4"});
  EXPECT_EQ(thinned.status, 0) << thinned.err;
  EXPECT_EQ(thinned.out, "Thinned local snapshots:\n" + before[1] + "\n" + before[2] + "\n");
  EXPECT_EQ(listing(), (std::vector<std::string>{before[0], before[3], before[4]}));
}

TEST_F(Tmsim, ReportsARunningBackupUntilItIsStopped) {
  // Ten minutes is long enough for the backup to be still running whenever the following commands
  // look at it.
  init({"--destination", "Backups", "--backup-seconds", "600"});
  EXPECT_EQ(unsignedAt(status().get(), "Running"), 0u);

  ASSERT_EQ(run({"startbackup", "--auto"}).status, 0);
  const Plist running = status();
  EXPECT_EQ(unsignedAt(running.get(), "Running"), 1u);
  EXPECT_EQ(textAt(running.get(), "BackupPhase"), "Copying");
  plist_t progress = plist_dict_get_item(running.get(), "Progress");
  ASSERT_NE(progress, nullptr);
  // "Percent" is read as text and then converted, unlike the integer entries around it.
  const double percent = std::strtod(textAt(progress, "Percent").c_str(), nullptr);
  EXPECT_GE(percent, 0.0);
  EXPECT_LT(percent, 0.1);
  // Out of 600 seconds, this leaves nearly 100 for a slow machine.
  EXPECT_GT(unsignedAt(progress, "TimeRemaining"), 500u);

  ASSERT_EQ(run({"stopbackup"}).status, 0);
  EXPECT_EQ(unsignedAt(status().get(), "Running"), 0u);
  // No earlier backup was set up, so any date here would have come from the stopped one.
  EXPECT_TRUE(recordedDates().empty());
}

TEST_F(Tmsim, RecordsAFinishedBackupInThePreferencesAndAsASnapshot) {
  init({"--destination", "Backups", "--backup-seconds", "0.3", "--last-backup-days-ago", "2", "--snapshots-aged-days",
        "5"});
  const double started = now();
  ASSERT_EQ(run({"startbackup", "--auto"}).status, 0);
  // Sleeping 0.4 seconds against a length of 0.3 puts the next command after the backup's end.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));

  EXPECT_EQ(unsignedAt(status().get(), "Running"), 0u);
  const std::vector<double> dates = recordedDates();
  // One date comes from --last-backup-days-ago and one from the finished backup, in that order.
  ASSERT_EQ(dates.size(), 2u);
  EXPECT_NEAR(dates[0], started - 2 * 86400, 5);
  // The recorded instant is when the backup ended, not when it began; the tolerance covers the
  // time taken to launch the command.
  EXPECT_NEAR(dates[1], started + 0.3, 1);
  // The heading, the snapshot aged 5 days and the one the backup left.
  EXPECT_EQ(listing().size(), 3u);
}

TEST_F(Tmsim, DescribesItsDestinations) {
  init({"--destination", "Backups", "--network-destination", "Office"});
  const Outcome described = run({"destinationinfo", "-X"});
  ASSERT_EQ(described.status, 0);
  const Plist root = parse(described.out);
  plist_t list = plist_dict_get_item(root.get(), "Destinations");
  ASSERT_EQ(plist_array_get_size(list), 2u);
  plist_t local = plist_array_get_item(list, 0);
  EXPECT_EQ(textAt(local, "Name"), "Backups");
  EXPECT_EQ(textAt(local, "Kind"), "Local");
  EXPECT_EQ(textAt(local, "MountPoint"), "/Volumes/Backups");
  plist_t network = plist_array_get_item(list, 1);
  EXPECT_EQ(textAt(network, "Kind"), "Network");
  // A network destination has no mount point, and the key must be missing, not empty.
  EXPECT_EQ(textAt(network, "MountPoint"), "<none>");
  EXPECT_NE(textAt(local, "ID"), textAt(network, "ID"));
}

TEST_F(Tmsim, FailsLikeTheToolOnCommandsItCannotCarryOut) {
  // The only destination is a local disk without a mount point, so the startbackup case below has
  // nowhere to go.
  init({"--unplugged-destination", "Travel"});
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{"frobnicate"}, "Unknown verb: frobnicate\n"},
      {{"startbackup", "--auto"}, "The backup disk is not available.\n"},
      {{"thinlocalsnapshots", "/", "100", "5"}, "Invalid urgency: 5\n"},
      {{"thinlocalsnapshots", "/", "1e3", "4"}, "Invalid purge amount: 1e3\n"},
      {{"deletelocalsnapshots", "yesterday"}, "Invalid snapshot date or mount point: yesterday\n"},
  };
  for (const auto& c : cases) {
    // Names the verb in a failure message, since all cases share the same three checks.
    SCOPED_TRACE(c.arguments[0]);
    const Outcome outcome = run(c.arguments);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
  }
}

TEST_F(Tmsim, SaysSoWhenItsFolderHoldsNoSimulation) {
  // init() isn't called, so the folder exists but holds no state file.
  const Outcome outcome = run({"status", "-X"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "No simulated Time Machine in " + folder_.string() + " (prepare one with: tmsim --sim-init " +
                             folder_.string() + ")\n");
}

}  // namespace
