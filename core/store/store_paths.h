#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace quillon {

// The per-user folder where applications keep their own data, as the
// platform names it: Application Support on macOS; the XDG data folder
// elsewhere. Absent when the platform names none (no home folder).
std::optional<std::filesystem::path> userDataDirectory();

// The agent's identifier on the Mac: its launch-service label, and the name
// of its cache folder there.
inline constexpr std::string_view agentIdentifier = "app.quillon.agent";

// The folder for Quillon's cache: data worked out from other data and kept
// only to save work, which may go at any time (the system may empty it) and
// is never the person's. Kept apart from the store (Store::shared(), the
// person's settings and history) so that a backup or a move of the one need
// not take the other. On macOS "~/Library/Caches/app.quillon.agent";
// elsewhere "Quillon" in $XDG_CACHE_HOME when it holds an absolute path, else
// in ~/.cache. Absent when the platform names none (no home folder). The
// folder may not exist yet.
std::optional<std::filesystem::path> quillonCacheDirectory();

// A folder as the platform's standard-folder interface answers it, with a
// leading "~" standing for `home`. Absent when it is not absolute once
// expanded, names another user's home ("~ann/...") or needs a home that is
// not known.
std::optional<std::filesystem::path> expandingHome(std::string_view folder,
                                                   const std::optional<std::filesystem::path>& home);

}  // namespace quillon
