#include "store/store.h"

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
Record Store::load(std::string_view from) const {
  const auto path = file(from);
  if (!path) return Record();
  const auto bytes = readFile(*path, readLimit);
  if (!bytes) return Record();
  const auto value = parseJson(*bytes);
  if (!value) return Record();
  auto record = Record::fromJson(*value);
  if (!record) return Record();
  return std::move(*record);
}

QuillonSettings Store::loadSettings() const { return load<QuillonSettings>(kSettingsFile); }

AgentState Store::loadState() const { return load<AgentState>(kStateFile); }

void Store::save(const Expected<Json>& value, std::string_view to) const {
  const auto path = file(to);
  if (!path) return;
  createDirectory(directory_);
  if (!value) return;
  (void)writeFileAtomically(*path, encodePretty(*value));
}

void Store::save(const QuillonSettings& settings) const { save(toJson(settings), kSettingsFile); }

void Store::save(const AgentState& state) const { save(toJson(state), kStateFile); }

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
