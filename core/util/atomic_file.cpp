#include "util/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "util/file_descriptor.h"

namespace quillon {

namespace {

// A name that no other writer will pick: the target's name, hidden, with a
// random suffix. O_EXCL makes a clash an error rather than a shared file, so
// a few attempts are enough.
std::filesystem::path temporaryName(const std::filesystem::path& target) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[22];
  std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random()));
  std::string name = target.filename().string();
  name.insert(name.begin(), '.');
  name.append(suffix);
  return target.parent_path() / name;
}

// Removes the temporary file unless the rename has taken it over.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  const std::filesystem::path& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  std::filesystem::path path_;
};

// A writer killed between creating its temporary file and the rename leaves
// the file behind, and nothing else ever removes it: after crashes over the
// years they would pile up. After a successful write, temporary files of the
// same target that are older than any write can take are removed; a younger
// one may belong to a writer at work in another process.
constexpr auto kAbandonedAfter = std::chrono::minutes(10);

bool isTemporaryNameOf(const std::string& name, const std::string& targetName) {
  constexpr std::size_t kSuffixDigits = 16;
  const std::string prefix = "." + targetName + ".";
  if (name.size() != prefix.size() + kSuffixDigits + 4 || !name.starts_with(prefix) || !name.ends_with(".tmp")) {
    return false;
  }
  return name.find_first_not_of("0123456789abcdef", prefix.size()) == prefix.size() + kSuffixDigits;
}

void removeAbandonedTemporaries(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  const std::string targetName = target.filename().string();
  const auto cutoff = std::filesystem::file_time_type::clock::now() - kAbandonedAfter;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!isTemporaryNameOf(it->path().filename().string(), targetName)) continue;
    std::error_code ignored;
    const auto written = std::filesystem::last_write_time(it->path(), ignored);
    if (!ignored && written < cutoff) std::filesystem::remove(it->path(), ignored);
  }
}

// Makes the rename itself durable; without it a crash can bring back the old
// directory entry. Best effort: some file systems refuse to sync a folder.
void syncDirectory(const std::filesystem::path& directory) {
  const FileDescriptor fd(::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.isOpen()) syncToStorage(fd.get());
}

}  // namespace

// A file kept elsewhere and linked into place stays linked. A link is
// followed only when it is the writer's own: a process that runs for another
// user (root) must not write wherever the owner of the folder points it.
Expected<WriteDestination> writeDestination(const std::filesystem::path& target) {
  const auto refused = [&target](const std::string& why) {
    return failure("Couldn't write " + target.string() + ": " + why);
  };
  std::filesystem::path path = target;
  bool followed = false;
  // As many links in a row as the kernel itself follows.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
      if (errno == ENOENT) return WriteDestination{path, followed};
      return refused(systemErrorText(errno));
    }
    if (!S_ISLNK(status.st_mode)) {
      if (followed && !S_ISREG(status.st_mode)) {
        return refused("the link leads to " + path.string() + ", not a regular file");
      }
      return WriteDestination{path, followed};
    }
    if (status.st_uid != ::geteuid()) return refused("the link belongs to another user");
    std::error_code error;
    const std::filesystem::path next = std::filesystem::read_symlink(path, error);
    if (error) return refused(error.message());
    path = next.is_absolute() ? next : path.parent_path() / next;
    followed = true;
  }
  return refused(systemErrorText(ELOOP));
}

namespace {

// The permissions of the file that the write replaces, so that a file its
// owner made private (0600) stays private; none for a new file, which gets
// the process's defaults.
std::optional<mode_t> permissionsOf(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<mode_t>(status.st_mode & 07777);
}

}  // namespace

Expected<void> writeFileAtomically(const std::filesystem::path& requested, std::string_view content) {
  const auto destination = writeDestination(requested);
  if (!destination) return std::unexpected(destination.error());
  const std::filesystem::path& target = destination->path;
  const std::string what = target.string();
  const std::optional<mode_t> permissions = permissionsOf(target);
  FileDescriptor fd;
  std::filesystem::path created;
  for (int attempt = 0; attempt < 8 && !fd.isOpen(); ++attempt) {
    created = temporaryName(target);
    // Private until its permissions are set, so that the content of a
    // private file is never readable by others, not even for a moment.
    fd = FileDescriptor(
        ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions ? 0600 : 0666));
    if (!fd.isOpen() && errno != EEXIST && errno != EINTR) break;
  }
  if (!fd.isOpen()) return failure("Couldn't write " + what + ": " + systemErrorText(errno));
  TemporaryFile temporary(created);
  if (permissions && ::fchmod(fd.get(), *permissions) != 0) {
    return failure("Couldn't write " + what + ": " + systemErrorText(errno));
  }

  if (auto written = writeAll(fd.get(), content, what); !written) return written;
  if (!syncToStorage(fd.get())) return failure("Couldn't write " + what + ": " + systemErrorText(errno));
  if (auto closed = fd.close(); !closed) return failure("Couldn't write " + what + ": " + closed.error().description);
  if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
    return failure("Couldn't write " + what + ": " + systemErrorText(errno));
  }
  temporary.release();
  syncDirectory(target.parent_path());
  removeAbandonedTemporaries(target);
  return {};
}

}  // namespace quillon
