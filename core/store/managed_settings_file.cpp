/*
 * Reads the organization's settings from a file after checking who could have written it. The
 * folder is opened, then the file relative to it, and owner, mode and type are taken from those
 * open descriptors before any text is read. The outcome is a text to parse, no file at all, or a
 * reason for refusal, and each becomes a reading that names the path as its source.
 */
#include "store/managed_settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "store/store.h"
#include "util/file_descriptor.h"
#include "util/file_io.h"

namespace quillon {

namespace {

std::string ownerName(uid_t uid) { return uid == 0 ? "root" : "user " + std::to_string(uid); }

std::string modeText(mode_t mode) {
  std::string digits;
  // Takes three bits at a time from the top, so 0664 gives the four digits "0664".
  for (int shift = 9; shift >= 0; shift -= 3) digits += static_cast<char>('0' + ((mode >> shift) & 07));
  return digits;
}

// Why `status`, of the file or of its folder (`what`), lets someone other
// than `owner` put settings there; empty when it does not.
std::string whyUntrusted(const struct stat& status, uid_t owner, const std::string& what) {
  if (status.st_uid != owner) {
    return what + " is owned by " + ownerName(status.st_uid) + ", not by " + ownerName(owner);
  }
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return what + " can be written by others than " + ownerName(owner) + " (mode " + modeText(status.st_mode & 07777) +
           ")";
  }
  return {};
}

// The file's text; absent when there is none; the reason when it is refused.
// The folder is opened first and the file within it, without following a
// link, so that what is checked is what is read.
Expected<std::optional<std::string>> trustedText(const std::filesystem::path& path, uid_t owner) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folderFd.isOpen()) {
    if (errno == ENOENT) return std::nullopt;
    return failure("its folder " + folder.string() + " can't be opened (" + systemErrorText(errno) + ")");
  }
  const std::string name = path.filename().string();
  // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps a named pipe from holding up
  // the open until a writer comes; the pipe is then refused as no regular file.
  const FileDescriptor file(::openat(folderFd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.isOpen()) {
    // Saved at once, because the fstatat below may overwrite errno before the message is made.
    const int error = errno;
    if (error == ENOENT) return std::nullopt;
    struct stat link {};
    if (::fstatat(folderFd.get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)) {
      return failure("it is a symbolic link, not a file of its own");
    }
    return failure("it can't be read (" + systemErrorText(error) + ")");
  }
  struct stat folderStatus {};
  struct stat fileStatus {};
  // Asking the descriptors rather than the path means that a file renamed into place meanwhile is
  // not the one examined.
  if (::fstat(folderFd.get(), &folderStatus) != 0 || ::fstat(file.get(), &fileStatus) != 0) {
    return failure("it can't be examined (" + systemErrorText(errno) + ")");
  }
  if (!S_ISREG(fileStatus.st_mode)) return failure("it is not a regular file");
  if (auto why = whyUntrusted(folderStatus, owner, "its folder " + folder.string()); !why.empty()) {
    return failure(std::move(why));
  }
  if (auto why = whyUntrusted(fileStatus, owner, "it"); !why.empty()) return failure(std::move(why));
  auto text = readOpenFile(file, path, Store::readLimit);
  if (!text) return std::unexpected(text.error());
  return std::optional(std::move(*text));
}

}  // namespace

ManagedReading readManagedSettingsFile(const std::filesystem::path& path, uid_t owner) {
  const auto text = trustedText(path, owner);
  if (!text) {
    return {
        .source = path.string(),
        .problems = {{"", text.error().description + ", so none of the organization's settings in it is used", ""}}};
  }
  // The outer result held no error, so an empty optional here means that there is no file: a
  // reading without problems.
  if (!*text) return {.source = path.string()};
  ManagedReading reading = parseManagedSettings(**text);
  // Set after parsing, since a reading made from a text has no source.
  reading.source = path.string();
  return reading;
}

}  // namespace quillon
