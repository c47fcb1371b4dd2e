#pragma once

#include <filesystem>
#include <string_view>

#include "util/error.h"

namespace quillon {

// Replaces `target` with `content` so that a reader in any process sees the
// old file or the new one, never a mixture, and a crash at any point leaves
// the old file whole. The new content goes to a temporary file of a unique
// name beside `target` (created exclusively, never through an existing link),
// is flushed to disk, and is then renamed over `target`. The temporary file
// is removed on every failure. The new file gets the process's default
// permissions. After a write, temporary files of `target` older than ten
// minutes, which writers killed mid-write left behind, are removed.
Expected<void> writeFileAtomically(const std::filesystem::path& target, std::string_view content);

}  // namespace quillon
