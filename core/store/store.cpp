/*
 * Keeps the program's records as files in one folder and reads them afresh at each use. Loads turn
 * a missing or damaged file into a default or into nothing, while changes pass through inEditTurn,
 * which holds the edit lock while the change reads, decides, writes and logs. Records that a
 * person changes go through write, which reads the file back and compares; the tick's state and
 * log entries take a shorter path without that turn. The helpers that join directory_ with a name
 * directly rely on inEditTurn having refused an empty folder and on lock having created the
 * folder.
 */
#include "store/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "region/renderings.h"
#include "store/settings_check.h"
#include "store/store_paths.h"
#include "util/atomic_file.h"
#include "util/file_descriptor.h"
#include "util/file_io.h"
#include "util/reverse_line_reader.h"

namespace quillon {

namespace {

constexpr std::string_view kSettingsFile = Store::settingsFileName;
constexpr std::string_view kStateFile = Store::stateFileName;
constexpr std::string_view kActivityFile = Store::activityFileName;

// The error can be dropped because callers go on to open or write a file in the folder, and that
// step reports the failure.
void createDirectory(const std::filesystem::path& directory) {
  std::error_code ignored;
  std::filesystem::create_directories(directory, ignored);
}

// Whether a save in `folder` could succeed, tried without writing anywhere
// else. A folder not made yet is made by the first save: the nearest one
// that exists is only asked whether it may be written, so that nothing is
// created in a home folder (or in "/") by a command that changes nothing.
// An existing folder is tried with a file of its own that holds real bytes,
// as much as one block of the disk, synced and removed at once: an empty
// file needs no space, so only written bytes show a full disk.
Expected<void> tryWriting(const std::filesystem::path& folder) {
  std::error_code error;
  const auto type = std::filesystem::status(folder, error).type();
  // Tested before `error`, because a missing path can set the error code as well, and a folder not
  // made yet is no fault.
  if (type == std::filesystem::file_type::not_found) {
    // Walks up to the nearest existing folder: for /a/b/Quillon where only /a exists, it tries
    // /a/b and stops at /a. At the root there is no relative part left, which ends the loop.
    std::filesystem::path parent = folder;
    while (!std::filesystem::exists(parent, error) && parent.has_relative_path()) parent = parent.parent_path();
    // Making an entry in a folder takes both write and search permission. AT_EACCESS asks for the
    // effective user, the one that a real save would act as.
    if (::faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      return failure("Couldn't make " + folder.string() + ": " + parent.string() + " can't be written (" +
                     systemErrorText(errno) + ")");
    }
    return {};
  }
  const std::string cannot = "Couldn't write in " + folder.string() + ", so the agent can't save its state: ";
  if (error) return failure(cannot + error.message());
  if (type != std::filesystem::file_type::directory) return failure(cannot + "it is not a folder");
  // mkstemp replaces the X's in this string in place, so `probe` afterwards holds the real name
  // that unlink needs.
  std::string probe = (folder / ".quillon-write-test-XXXXXX").string();
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return failure(cannot + systemErrorText(errno));
  const FileDescriptor file(fd);
  const std::string block(4096, '\n');
  int failed = 0;
  // A write may take only part of the block: after 1000 of 4096 bytes, the next call offers the
  // remaining 3096. An interrupted call leaves `failed` at 0 and is tried again; a write of
  // nothing counts as a full disk, so the loop can't spin.
  for (std::size_t done = 0; done < block.size() && failed == 0;) {
    const ssize_t count = ::write(fd, block.data() + done, block.size() - done);
    if (count > 0) {
      done += static_cast<std::size_t>(count);
    } else if (count == 0 || errno != EINTR) {
      failed = count == 0 ? ENOSPC : errno;
    }
  }
  // Some file systems report a full disk only at the sync. The error is kept in `failed` because
  // the unlink that follows may overwrite errno.
  if (failed == 0 && !syncToStorage(fd)) failed = errno;
  ::unlink(probe.c_str());
  if (failed != 0) return failure(cannot + systemErrorText(failed));
  return {};
}

}  // namespace

// The folder is worked out at the first call, once even when several threads arrive together, and
// stays the same until the process ends.
const Store& Store::shared() {
  // Without a home folder there is nowhere to keep the files: the store is
  // left unbound, so loads give the defaults and writes are dropped.
  static const Store store([] {
    const auto data = userDataDirectory();
    return data ? *data / "Quillon" : std::filesystem::path();
  }());
  return store;
}

// The guard for an unbound store: an empty folder joined with "state.json" would be a relative
// path and lead into the working directory.
std::optional<std::filesystem::path> Store::file(std::string_view name) const {
  if (directory_.empty()) return std::nullopt;
  return directory_ / name;
}

// Reading, parsing and converting each end in the same absent result, so a caller can't tell a
// missing file from a damaged one. Code that must know the difference uses readSettingsFile or
// readPause instead.
template <typename Record>
std::optional<Record> Store::load(std::string_view from) const {
  const auto path = file(from);
  if (!path) return std::nullopt;
  const auto bytes = readFile(*path, readLimit);
  if (!bytes) return std::nullopt;
  const auto value = parseJson(*bytes);
  if (!value) return std::nullopt;
  return valueOrNothing(Record::fromJson(*value));
}

QuillonSettings Store::loadOwnSettings() const {
  return load<QuillonSettings>(kSettingsFile).value_or(QuillonSettings());
}

QuillonSettings Store::loadSettings() const { return managedSettings().forced.appliedTo(loadOwnSettings()); }

AgentState Store::loadState() const { return load<AgentState>(kStateFile).value_or(AgentState()); }

// Unlike write, this neither checks the size nor reads the file back. A value that couldn't be
// encoded returns its error before the file is touched, so the former record stays.
Expected<void> Store::save(const Expected<Json>& value, std::string_view to) const {
  const auto path = file(to);
  if (!path) return failure("There is no folder for the store's files");
  createDirectory(directory_);
  if (!value) return std::unexpected(value.error());
  return writeFileAtomically(*path, encodePretty(*value));
}

Expected<void> Store::save(const AgentState& state) const { return save(toJson(state), kStateFile); }

std::optional<BackupPause> Store::loadPause() const { return load<BackupPause>(pauseFileName); }

// `turn` lives until after change() has produced its result, so the lock covers the whole change.
// An error means that the lock couldn't be used, an empty value that another holder kept it past
// the patience. Changes run in here log through appendEntry, since append would ask for the turn
// again while it is held.
template <typename Change>
auto Store::inEditTurn(Change&& change) const -> decltype(change()) {
  if (directory_.empty()) return failure("There is no home folder to keep Quillon's files in; nothing was changed");
  const auto turn = lockEdits(editPatience_);
  if (!turn) return failure(turn.error().description + "; nothing was changed");
  if (!*turn) {
    return failure("Another change of " + directory_.string() + " is still being saved; nothing was changed");
  }
  return change();
}

// Call it only within the edit turn. The record is converted to JSON and back before writing,
// which gives the form that the file can hold; that form is what the file is checked against and
// what the caller receives.
template <typename Record>
Expected<Record> Store::write(const Record& record, std::string_view to) const {
  const std::filesystem::path path = directory_ / to;
  const Expected<Json> value = toJson(record);
  if (!value) return failure("Couldn't write " + path.string() + ": " + value.error().description);
  // What the file can hold: whole seconds of a date, for one.
  auto held = Record::fromJson(*value);
  if (!held) return failure("Couldn't write " + path.string() + ": " + held.error().description);
  // The size is known before the file is replaced, so a refused record leaves the old one in
  // place. Exactly 1,048,576 bytes still pass; one more is refused.
  const std::string text = encodePretty(*value);
  // No reader would take it, this change included.
  if (text.size() > readLimit) {
    return failure("Couldn't write " + path.string() + ": " + std::to_string(text.size()) +
                   " bytes, more than the store reads");
  }
  if (auto written = writeFileAtomically(path, text); !written) {
    return std::unexpected(written.error());
  }
  const auto back = readFile(path, readLimit);
  if (!back) return std::unexpected(back.error());
  const auto parsed = parseJson(*back);
  const auto reread = parsed ? valueOrNothing(Record::fromJson(*parsed)) : std::nullopt;
  // Compared with `held`, not `record`: a date with a fraction of a second would otherwise differ
  // after every good save. An absent `reread` is unequal to any record, so a file that doesn't
  // parse fails here too.
  if (reread != *held) {
    return failure("Couldn't save " + path.string() + ": it reads back otherwise than it was written");
  }
  return std::move(*held);
}

// Stricter than loadPause: a file that exists but can't be read is an error, so resume can't claim
// that nothing was paused. lstat looks at the entry itself, so a link leading nowhere isn't taken
// for a missing file and goes on to readFile.
Expected<std::optional<BackupPause>> Store::readPause() const {
  const std::filesystem::path path = directory_ / pauseFileName;
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 && errno == ENOENT) return std::nullopt;
  const auto bytes = readFile(path, readLimit);
  if (!bytes) return std::unexpected(bytes.error());
  const auto value = parseJson(*bytes);
  if (!value) return std::nullopt;
  return valueOrNothing(BackupPause::fromJson(*value));
}

Expected<void> Store::removePause() const {
  const std::filesystem::path path = directory_ / pauseFileName;
  // A file already gone is what the caller wanted, so ENOENT counts as success.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return failure("Couldn't remove " + path.string() + ": " + systemErrorText(errno));
  }
  return {};
}

Expected<QuillonSettings> Store::changeSettings(const std::vector<SettingChange>& changes,
                                                std::optional<std::int64_t> startupCapacity) const {
  return inEditTurn([&]() -> Expected<QuillonSettings> {
    const std::filesystem::path path = directory_ / kSettingsFile;
    const auto reading = readSettingsFile(path);
    // No reading means starting from the defaults, and a reading without settings refuses the
    // change. The refusal takes the first problem, so a reading without settings must carry at
    // least one.
    if (reading && !reading->settings) {
      const SettingsProblem& problem = reading->problems.front();
      std::string why = problem.where.empty() ? problem.what : problem.where + ": " + problem.what;
      return failure(path.string() + " can't be read, so nothing was changed: " + why);
    }
    const ManagedSettings forced = managedSettings().forced;
    // Refusals are gathered over all changes before returning: two managed keys give two lines,
    // and one managed key stops the unmanaged changes beside it as well.
    std::string refusals;
    for (const SettingChange& change : changes) {
      if (!forced.manages(change.key)) continue;
      if (!refusals.empty()) refusals += "\n";
      refusals += managedRefusal(change.key);
    }
    if (!refusals.empty()) return failure(refusals + "\nNothing was changed.");
    // The base is the person's own settings from the file, without the forced values. Starting
    // from loadSettings would write the organization's values into the file as if the person had
    // chosen them.
    const auto changed = applyChanges(reading ? *reading->settings : QuillonSettings(), changes, startupCapacity);
    if (!changed) return failure(changed.error().description + "\nNothing was changed.");
    auto written = write(*changed, kSettingsFile);
    if (!written) return written;
    return forced.appliedTo(std::move(*written));
  });
}

Expected<void> Store::saveSettings(const QuillonSettings& settings) const {
  return inEditTurn([&]() -> Expected<void> {
    const ManagedSettings forced = managedSettings().forced;
    // The person's own values stay in the file under the forced ones.
    const ManagedSettings own{.values = loadOwnSettings(), .paths = forced.paths};
    std::string refusals;
    // Say "schedule.intervalHours" is forced to 6 and the file holds 12. Given 6 or 12 the save
    // goes on, and own.appliedTo below puts 12 back in the file either way; given 8 it is refused.
    for (const std::string& path : forced.paths) {
      const std::string given = settingText(settings, path);
      if (given == settingText(forced.values, path) || given == settingText(own.values, path)) continue;
      if (!refusals.empty()) refusals += "\n";
      refusals += managedRefusal(path);
    }
    if (!refusals.empty()) return failure(refusals + "\nNothing was changed.");
    if (auto written = write(own.appliedTo(settings), kSettingsFile); !written) {
      return std::unexpected(written.error());
    }
    return {};
  });
}

Expected<BackupPause> Store::pause(Instant now, std::optional<Instant> until, const Renderings& renderings) const {
  return inEditTurn([&]() -> Expected<BackupPause> {
    // The log line below takes its end from `saved`, so it names the time that the file holds. Its
    // result is dropped because the pause is already in force, and a lost entry must not report it
    // as failed.
    auto saved = write(BackupPause{now, until}, pauseFileName);
    if (!saved) return saved;
    (void)appendEntry(ActivityEntry::Kind::backup,
                      saved->until ? "Paused backups until " + renderings.shortDateTime(*saved->until)
                                   : std::string("Paused backups until resumed"));
    return saved;
  });
}

Expected<bool> Store::resume(Instant now) const {
  return inEditTurn([&]() -> Expected<bool> {
    const auto pause = readPause();
    if (!pause) return std::unexpected(pause.error());
    // Covers a file that reads but doesn't parse as a pause, too; such a file stays where it is.
    if (!*pause) return false;
    if (auto removed = removePause(); !removed) return std::unexpected(removed.error());
    // Asked after the removal, so that a pause already over is cleared away too, but without a log
    // entry and with the answer false.
    if (!(*pause)->holds(now)) return false;
    (void)appendEntry(ActivityEntry::Kind::backup, "Resumed backups");
    return true;
  });
}

Expected<bool> Store::endPause(const BackupPause& expired) const {
  return inEditTurn([&]() -> Expected<bool> {
    const auto pause = readPause();
    if (!pause) return std::unexpected(pause.error());
    // If the tick read a pause until 10:00 and a person has since saved one until 18:00, the two
    // differ and the new one stays. An absent pause also differs from `expired`, so nothing is
    // removed or logged twice.
    if (*pause != expired) return false;
    if (auto removed = removePause(); !removed) return std::unexpected(removed.error());
    (void)appendEntry(ActivityEntry::Kind::backup, pauseEndedMessage);
    return true;
  });
}

// Takes the turn and reports failure, whereas log writes the same entry without either.
Expected<void> Store::append(ActivityEntry::Kind kind, std::string_view message) const {
  return inEditTurn([&] { return appendEntry(kind, message); });
}

namespace {

// A lock file that cannot be opened keeps every tick, or every change, from
// taking its turn, and so from acting at all: typically one that root made,
// private to root, in a run under sudo that kept the user's HOME.
void addLockProblems(const std::filesystem::path& directory, std::vector<Error>& found) {
  for (const std::string_view name : {Store::tickLockFileName, Store::editLockFileName}) {
    const auto path = directory / name;
    struct stat status {};
    // A lock file that isn't there is no problem, since taking the lock creates it.
    if (::lstat(path.c_str(), &status) != 0) continue;
    // O_NONBLOCK keeps a FIFO in the file's place from holding up the open until a writer comes;
    // the file type check then names it. O_NOFOLLOW makes a link fail to open, so it is reported
    // as well.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    std::string why;
    if (fd < 0) {
      why = systemErrorText(errno);
    } else {
      if (!S_ISREG(status.st_mode)) why = "not a regular file";
      ::close(fd);
    }
    if (why.empty()) continue;
    found.push_back({"Couldn't open the lock file " + path.string() + ": " + why + ", so " +
                     (name == Store::tickLockFileName ? "no check of the schedule" : "no change of the settings") +
                     " can run; remove it (with sudo when root made it), and it is made again as needed"});
  }
}

}  // namespace

// Apart from the unbound store, no finding ends the search: lock files, records and the trial
// write are all tried, so one call lists everything found.
std::vector<Error> Store::problems() const {
  if (directory_.empty()) return {Error{"There is no home folder, so the agent has nowhere to keep its files"}};
  std::vector<Error> found;
  addLockProblems(directory_, found);
  for (const std::string_view name : {kStateFile, kActivityFile, pauseFileName}) {
    const auto path = directory_ / name;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) continue;
    // The log grows without bound; the records are read whole, within the limit.
    if (name == kActivityFile) {
      // Opening is enough here: reading the log under readLimit would report a long but healthy
      // one as a fault.
      if (const auto opened = openRegularFile(path); !opened) found.push_back(opened.error());
    } else if (const auto read = readFile(path, readLimit); !read) {
      found.push_back(read.error());
    }
  }
  if (auto written = tryWriting(directory_); !written) found.push_back(written.error());
  return found;
}

Expected<void> Store::appendEntry(ActivityEntry::Kind kind, std::string_view message) const {
  const auto path = file(kActivityFile);
  if (!path) return failure("There is no home folder to keep Quillon's files in");
  createDirectory(directory_);
  // The compact form and the closing line break put one entry on one line, which is the unit that
  // visitActivity reads back.
  const auto value = toJson(ActivityEntry(Instant::now(), kind, std::string(message)));
  if (!value) return std::unexpected(value.error());
  // The atomic writer's rule on links: only the writer's own are followed,
  // and a link never makes the file it leads to, wherever that is.
  const auto destination = writeDestination(*path);
  if (!destination) return std::unexpected(destination.error());
  return appendLine(destination->path, encodeCompact(*value) + "\n",
                    {.followsLink = false, .creates = !destination->throughLink});
}

void Store::log(ActivityEntry::Kind kind, std::string_view message) const { (void)appendEntry(kind, message); }

void Store::visitActivity(const std::function<bool(const std::optional<ActivityEntry>&)>& take) const {
  const auto path = file(kActivityFile);
  if (!path) return;
  auto reader = ReverseLineReader::open(*path, readLimit);
  if (!reader) return;
  while (true) {
    const auto line = reader->previous();
    // A read error and the start of the log both end the visit quietly; entries already handed
    // over stand.
    if (!line || !*line) return;
    if ((*line)->empty()) continue;
    // The JSON reader rejects invalid UTF-8, so a line with a bad byte is
    // skipped like any other damaged line; the rest of the log still reads.
    const auto value = parseJson(**line);
    std::optional<ActivityEntry> entry;
    if (value) entry = valueOrNothing(ActivityEntry::fromJson(*value));
    // A damaged line is handed over as nothing instead of being skipped here, so that the caller
    // can count it.
    if (!take(entry)) return;
  }
}

std::vector<ActivityEntry> Store::activity(std::size_t limit) const {
  std::vector<ActivityEntry> entries;
  // Needed because the callback counts only after taking a line: without it, a limit of 0 would
  // still return one entry.
  if (limit == 0) return entries;
  std::size_t counted = 0;
  visitActivity([&](const std::optional<ActivityEntry>& entry) {
    if (entry) entries.push_back(*entry);
    // With a limit of 3 and the lines A, damaged, B, C from the newest, the third call makes 3 < 3
    // false and stops, so A and B come back.
    return ++counted < limit;
  });
  return entries;
}

Expected<void> Store::clearActivity() const {
  // Nothing to clear where there is no folder yet; none is made for it.
  std::error_code error;
  // Only a folder known to be missing returns early, since taking the turn would create it. An
  // unbound store or a folder that can't be examined goes on to inEditTurn, which can report the
  // failure.
  if (!directory_.empty() && !std::filesystem::exists(directory_, error) && !error) return {};
  return inEditTurn([&]() -> Expected<void> {
    const std::filesystem::path path = directory_ / kActivityFile;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      return failure("Couldn't clear the activity log " + path.string() + ": " + systemErrorText(errno));
    }
    return {};
  });
}

Expected<std::optional<FileLock>> Store::lock(std::string_view name, std::chrono::milliseconds patience) const {
  const auto path = file(name);
  if (!path) return failure("There is no folder for the store's files");
  // The lock file lives in the folder, so the folder has to exist first, even for a change that
  // then writes nothing.
  createDirectory(directory_);
  return FileLock::acquire(*path, patience);
}

Expected<std::optional<FileLock>> Store::lockTicks(std::chrono::milliseconds patience) const {
  return lock(tickLockFileName, patience);
}

Expected<std::optional<FileLock>> Store::lockEdits(std::chrono::milliseconds patience) const {
  return lock(editLockFileName, patience);
}

}  // namespace quillon
