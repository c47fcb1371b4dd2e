#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/activity_entry.h"
#include "util/case_names.h"
#include "util/instant.h"

namespace quillon {

// One backup of the history: when the agent started it (from its log), when
// Time Machine completed it (from its own dates), and how it ended.
struct HistoryItem {
  enum class Outcome { completed, failed, unknown };
  static constexpr CaseNames<Outcome, 3> outcomeNames{
      {{{Outcome::completed, "completed"}, {Outcome::failed, "failed"}, {Outcome::unknown, "unknown"}}}};

  std::optional<Instant> started;    // absent for a backup the agent did not start
  std::optional<Instant> completed;  // absent when failed or not (yet) completed
  Outcome outcome = Outcome::unknown;
  std::string reason;  // why a start failed; empty otherwise

  // Seconds from start to completion, when both are known.
  std::optional<double> seconds() const {
    if (!started || !completed) return std::nullopt;
    return *completed - *started;
  }

  bool operator==(const HistoryItem&) const = default;
};

// The history, newest first (by start, or by completion for a backup that
// has no start), at most `limit` items, from the log's entries (any order)
// and Time Machine's completion dates (any order). The pairing rule: a
// successful start is completed by the earliest completion date at or after
// it and before the next start, successful or not; a start with none is
// "unknown" (still running, stopped, or not recorded by Time Machine); a
// failed start is "failed" with its reason; a completion that no start
// claims is a backup that someone else started, "completed" without a start.
std::vector<HistoryItem> backupHistory(const std::vector<ActivityEntry>& entries, std::vector<Instant> completions,
                                       std::size_t limit);

}  // namespace quillon
