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

  // True when the pause starts after `now`: it was made while the clock was
  // wrong, so its length, reckoned on that clock, says nothing about when it
  // should end. Such a pause holds nothing until its start comes (then only
  // for as long as it says), and the status names it.
  bool startsAfter(Instant now) const { return since > now; }

  // True at `now` when the pause has started and has no end or ends after
  // `now`.
  bool holds(Instant now) const { return !startsAfter(now) && (!until || *until > now); }

  // True at `now` when the pause has run out, so that it may be removed; a
  // pause that has not started yet has not run out.
  bool isOver(Instant now) const { return !startsAfter(now) && !holds(now); }

  // "since" is required, "until" optional (null reads as absent).
  static Expected<BackupPause> fromJson(const Json& value);
};

// Fails only for an instant that the date form cannot hold.
Expected<Json> toJson(const BackupPause& pause);

}  // namespace quillon
