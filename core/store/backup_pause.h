#pragma once

#include <optional>

#include "util/error.h"
#include "util/instant.h"
#include "util/json.h"

namespace quillon {

// A pause of scheduled backups, kept in "pause.json" beside the settings: a
// file of its own, since the companion application rewrites settings.json
// with the members it knows and would drop one it does not.
struct BackupPause {
  Instant since;
  std::optional<Instant> until;  // absent: until resumed

  bool operator==(const BackupPause&) const = default;

  // True at `now` when the pause has no end or ends after `now`.
  bool holds(Instant now) const { return !until || *until > now; }

  // "since" is required, "until" optional (null reads as absent).
  static Expected<BackupPause> fromJson(const Json& value);
};

// Fails only for an instant that the date form cannot hold.
Expected<Json> toJson(const BackupPause& pause);

}  // namespace quillon
