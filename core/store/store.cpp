#include "store/store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "store/store_paths.h"
#include "util/atomic_file.h"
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

void Store::save(const Expected<Json>& value, std::string_view to) const {
  const auto path = file(to);
  if (!path) return;
  createDirectory(directory_);
  if (!value) return;
  (void)writeFileAtomically(*path, encodePretty(*value));
}

void Store::save(const QuillonSettings& settings) const { save(toJson(settings), kSettingsFile); }

void Store::save(const AgentState& state) const { save(toJson(state), kStateFile); }

std::optional<BackupPause> Store::loadPause() const { return load<BackupPause>(pauseFileName); }

void Store::save(const BackupPause& pause) const { save(toJson(pause), pauseFileName); }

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
  std::filesystem::path folder = directory_;
  std::error_code error;
  while (!std::filesystem::exists(folder, error) && folder.has_relative_path()) folder = folder.parent_path();
  std::string probe = (folder / ".quillon-write-test-XXXXXX").string();
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) {
    found.push_back({"Couldn't write in " + folder.string() + ": " + systemErrorText(errno)});
  } else {
    ::close(fd);
    ::unlink(probe.c_str());
  }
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

void Store::visitActivity(const std::function<bool(const std::optional<ActivityEntry>&)>& take) const {
  const auto path = file(kActivityFile);
  if (!path) return;
  auto reader = ReverseLineReader::open(*path, readLimit);
  if (!reader) return;
  while (true) {
    const auto line = reader->previous();
    if (!line || !*line) return;
    if ((*line)->empty()) continue;
    // The JSON reader rejects invalid UTF-8, so a line with a bad byte is
    // skipped like any other damaged line; the rest of the log still reads.
    const auto value = parseJson(**line);
    std::optional<ActivityEntry> entry;
    if (value) entry = valueOrNothing(ActivityEntry::fromJson(*value));
    if (!take(entry)) return;
  }
}

std::vector<ActivityEntry> Store::activity(std::size_t limit) const {
  std::vector<ActivityEntry> entries;
  if (limit == 0) return entries;
  std::size_t counted = 0;
  visitActivity([&](const std::optional<ActivityEntry>& entry) {
    if (entry) entries.push_back(*entry);
    return ++counted < limit;
  });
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
