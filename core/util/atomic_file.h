#pragma once

#include <filesystem>
#include <string_view>

#include "util/error.h"

namespace quillon {

// Replaces `target` with `content` so that a reader in any process sees the
// old file or the new one, never a mixture, and a crash at any point leaves
// the old file whole. The new content goes to a temporary file of a unique
// name beside `target`, ".NAME.<16 lower-case hex digits>.tmp" for a target
// named NAME (a fixed form, which quillon-store(5) tells readers to pass
// over), created exclusively and never through an existing link; it is
// flushed to disk, and is then renamed over `target`. The temporary file
// is removed on every failure. A file that is replaced keeps its
// permissions; a new one gets the process's defaults. When `target` is a
// link of the writer's own, the write goes through it: the file it leads to
// is replaced in its own folder and the link stays (a link of another user,
// or one that leads to something other than a regular file, fails the
// write). After a write, temporary files of the target older than ten
// minutes, which writers killed mid-write left behind, are removed.
Expected<void> writeFileAtomically(const std::filesystem::path& target, std::string_view content);

// Where a write to `target` lands under the rule above: `target` itself or
// the file that the writer's own links lead to (missing or regular), and
// whether a link led there; an error for a link of another user or one that
// leads to something other than a regular file.
struct WriteDestination {
  std::filesystem::path path;
  bool throughLink = false;
};
Expected<WriteDestination> writeDestination(const std::filesystem::path& target);

}  // namespace quillon
