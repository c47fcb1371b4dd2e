#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "util/error.h"
#include "util/file_descriptor.h"

namespace quillon {

// The regular file at `path` (a link to one is followed), open for reading.
// It is opened without blocking, so a FIFO never waits for a writer, and
// its type is checked before anything is read: a FIFO, a device, a socket
// or a folder fails ("not a regular file").
Expected<FileDescriptor> openRegularFile(const std::filesystem::path& path);

// All bytes of the regular file at `path` (a link to one is followed). The
// file is opened without blocking and its type checked before anything is
// read, so a FIFO, a device, a socket or a folder in its place fails at once
// as unreadable ("not a regular file"), and so does a file of more than
// `limit` bytes: neither can hang the reader or exhaust its memory. Callers
// that read files others may have put in place pass a bound far above any
// real file of that kind.
Expected<std::string> readFile(const std::filesystem::path& path,
                               std::size_t limit = std::numeric_limits<std::size_t>::max());

// All bytes of the regular file open in `fd`, from where it stands, as
// readFile reads them; `path` names it in the error texts.
Expected<std::string> readOpenFile(const FileDescriptor& fd, const std::filesystem::path& path,
                                   std::size_t limit = std::numeric_limits<std::size_t>::max());

// Adds `bytes` at the end of `path`, creating the file if it is missing, in
// one append-mode write: the kernel places every append at the end as it is
// then, so lines from several processes never overwrite one another. Only a
// regular file is written: anything else in its place (a FIFO, a device)
// fails at once, without blocking and without a byte written.
Expected<void> appendToFile(const std::filesystem::path& path, std::string_view bytes);

// Appends `line`, which ends in a line feed, as appendToFile does. A file
// that does not end in a line feed holds a line cut short (by a full disk, or
// a writer that died mid-write): the new line then starts with a line feed of
// its own, in the same write, so that it is never glued to the fragment and
// only the fragment is lost.
struct AppendOptions {
  // False for a path whose links the caller resolved itself: a link in its
  // place then fails rather than being followed.
  bool followsLink = true;
  // False: a missing file fails rather than being made.
  bool creates = true;
};
Expected<void> appendLine(const std::filesystem::path& path, std::string_view line, AppendOptions options = {});

}  // namespace quillon
