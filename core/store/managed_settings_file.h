#pragma once

#include <sys/types.h>

#include <filesystem>

#include "store/managed_settings.h"

namespace quillon {

// The organization's settings in the file at `path` (parseManagedSettings's
// form). A missing file, or a missing folder, is no managed settings. The
// file is read only when it is a regular file (not a link to one) owned by
// `owner` that no one else may write (neither group nor others), in a folder
// of the same owner that no one else may write, so that no one but that
// owner can put settings in it or replace it; anything else, and a file that
// cannot be read or is larger than Store::readLimit, is refused whole with a
// reason (a problem without a key). `owner` is root in every production build
// (BuildLocations::managedSettingsOwner); tests pass their own user.
ManagedReading readManagedSettingsFile(const std::filesystem::path& path, uid_t owner);

}  // namespace quillon
