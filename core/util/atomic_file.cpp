#include "util/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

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

// Makes the rename itself durable; without it a crash can bring back the old
// directory entry. Best effort: some file systems refuse to sync a folder.
void syncDirectory(const std::filesystem::path& directory) {
  const FileDescriptor fd(::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.isOpen()) ::fsync(fd.get());
}

}  // namespace

Expected<void> writeFileAtomically(const std::filesystem::path& target, std::string_view content) {
  const std::string what = target.string();
  FileDescriptor fd;
  std::filesystem::path created;
  for (int attempt = 0; attempt < 8 && !fd.isOpen(); ++attempt) {
    created = temporaryName(target);
    fd = FileDescriptor(::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.isOpen() && errno != EEXIST && errno != EINTR) break;
  }
  if (!fd.isOpen()) return failure("Couldn't write " + what + ": " + systemErrorText(errno));
  TemporaryFile temporary(created);

  if (auto written = writeAll(fd.get(), content, what); !written) return written;
  if (::fsync(fd.get()) != 0) return failure("Couldn't write " + what + ": " + systemErrorText(errno));
  if (auto closed = fd.close(); !closed) return failure("Couldn't write " + what + ": " + closed.error().description);
  if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
    return failure("Couldn't write " + what + ": " + systemErrorText(errno));
  }
  temporary.release();
  syncDirectory(target.parent_path());
  return {};
}

}  // namespace quillon
