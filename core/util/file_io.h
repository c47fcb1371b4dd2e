#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/error.h"

namespace quillon {

// All bytes of a file.
Expected<std::string> readFile(const std::filesystem::path& path);

// The bytes of `path` when it is a regular file of at most `limit` bytes;
// fails for anything else (a folder, a FIFO, a device, a larger file)
// without waiting on it: a FIFO put in a file's place is opened without
// blocking and refused.
Expected<std::string> readRegularFile(const std::filesystem::path& path, std::size_t limit);

// Adds `bytes` at the end of `path`, creating the file if it is missing, in
// one append-mode write: the kernel places every append at the end as it is
// then, so lines from several processes never overwrite one another.
Expected<void> appendToFile(const std::filesystem::path& path, std::string_view bytes);

// Appends `line`, which ends in a line feed, as appendToFile does. A file
// that does not end in a line feed holds a line cut short (by a full disk, or
// a writer that died mid-write): the new line then starts with a line feed of
// its own, in the same write, so that it is never glued to the fragment and
// only the fragment is lost.
Expected<void> appendLine(const std::filesystem::path& path, std::string_view line);

}  // namespace quillon
