#include "store/store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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
  if (type == std::filesystem::file_type::not_found) {
    std::filesystem::path parent = folder;
    while (!std::filesystem::exists(parent, error) && parent.has_relative_path()) parent = parent.parent_path();
    if (::faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      return failure("Couldn't make " + folder.string() + ": " + parent.string() + " can't be written (" +
                     systemErrorText(errno) + ")");
    }
    return {};
  }
  const std::string cannot = "Couldn't write in " + folder.string() + ", so the agent can't save its state: ";
  if (error) return failure(cannot + error.message());
  if (type != std::filesystem::file_type::directory) return failure(cannot + "it is not a folder");
  std::string probe = (folder / ".quillon-write-test-XXXXXX").string();
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return failure(cannot + systemErrorText(errno));
  const FileDescriptor file(fd);
  const std::string block(4096, '\n');
  int failed = 0;
  for (std::size_t done = 0; done < block.size() && failed == 0;) {
    const ssize_t count = ::write(fd, block.data() + done, block.size() - done);
    if (count > 0) {
      done += static_cast<std::size_t>(count);
    } else if (count == 0 || errno != EINTR) {
      failed = count == 0 ? ENOSPC : errno;
    }
  }
  if (failed == 0 && !syncToStorage(fd)) failed = errno;
  ::unlink(probe.c_str());
  if (failed != 0) return failure(cannot + systemErrorText(failed));
  return {};
}

}  // namespace

const Store& Store::shared() {
  // Without a home folder there is nowhere to keep the files: the store is
  // left unbound, so loads give the defaults and writes are dropped.
  static const Store store([] {
    const auto data = userDataDirectory();
    return data ? *data / "Quillon" : std::filesystem::path();
  }());
  return store;
}

std::optional<std::filesystem::path> Store::file(std::string_view name) const {
  if (directory_.empty()) return std::nullopt;
  return directory_ / name;
}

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

QuillonSettings Store::loadSettings() const { return load<QuillonSettings>(kSettingsFile).value_or(QuillonSettings()); }

AgentState Store::loadState() const { return load<AgentState>(kStateFile).value_or(AgentState()); }

Expected<void> Store::save(const Expected<Json>& value, std::string_view to) const {
  const auto path = file(to);
  if (!path) return failure("There is no folder for the store's files");
  createDirectory(directory_);
  if (!value) return std::unexpected(value.error());
  return writeFileAtomically(*path, encodePretty(*value));
}

void Store::save(const QuillonSettings& settings) const { (void)save(toJson(settings), kSettingsFile); }

Expected<void> Store::save(const AgentState& state) const { return save(toJson(state), kStateFile); }

std::optional<BackupPause> Store::loadPause() const { return load<BackupPause>(pauseFileName); }

void Store::save(const BackupPause& pause) const { (void)save(toJson(pause), pauseFileName); }

bool Store::clearPause() const {
  const auto path = file(pauseFileName);
  if (!path) return false;
  std::error_code error;
  std::filesystem::remove(*path, error);
  return !error;
}

std::vector<Error> Store::problems() const {
  if (directory_.empty()) return {Error{"There is no home folder, so the agent has nowhere to keep its files"}};
  std::vector<Error> found;
  for (const std::string_view name : {kStateFile, kActivityFile, pauseFileName}) {
    const auto path = directory_ / name;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) continue;
    // The log grows without bound; the records are read whole, within the limit.
    if (name == kActivityFile) {
      if (const auto opened = openRegularFile(path); !opened) found.push_back(opened.error());
    } else if (const auto read = readFile(path, readLimit); !read) {
      found.push_back(read.error());
    }
  }
  if (auto written = tryWriting(directory_); !written) found.push_back(written.error());
  return found;
}

void Store::log(ActivityEntry::Kind kind, std::string_view message) const {
  const auto path = file(kActivityFile);
  if (!path) return;
  createDirectory(directory_);
  const auto value = toJson(ActivityEntry(Instant::now(), kind, std::string(message)));
  if (!value) return;
  (void)appendLine(*path, encodeCompact(*value) + "\n");
}

std::vector<ActivityEntry> Store::activity(std::size_t limit) const {
  std::vector<ActivityEntry> entries;
  const auto path = file(kActivityFile);
  if (limit == 0 || !path) return entries;
  auto reader = ReverseLineReader::open(*path, readLimit);
  if (!reader) return entries;
  std::size_t counted = 0;
  while (counted < limit) {
    const auto line = reader->previous();
    if (!line || !*line) break;
    if ((*line)->empty()) continue;
    ++counted;
    // The JSON reader rejects invalid UTF-8, so a line with a bad byte is
    // skipped like any other damaged line; the rest of the log still reads.
    const auto value = parseJson(**line);
    if (!value) continue;
    if (auto entry = ActivityEntry::fromJson(*value)) entries.push_back(std::move(*entry));
  }
  return entries;
}

void Store::clearActivity() const {
  const auto path = file(kActivityFile);
  if (!path) return;
  std::error_code ignored;
  std::filesystem::remove(*path, ignored);
}

Expected<std::optional<FileLock>> Store::lock(std::string_view name, std::chrono::milliseconds patience) const {
  const auto path = file(name);
  if (!path) return failure("There is no folder for the store's files");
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
