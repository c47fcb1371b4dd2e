#pragma once

#include <functional>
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
  enum class Outcome { completed, failed, unknown, running };
  static constexpr CaseNames<Outcome, 4> outcomeNames{{{{Outcome::completed, "completed"},
                                                        {Outcome::failed, "failed"},
                                                        {Outcome::unknown, "unknown"},
                                                        {Outcome::running, "running"}}}};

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

// A log read newest first: hands each line (its entry, or nothing for a
// damaged line) to the function it is given until that returns false, as
// Store::visitActivity does.
using NewestFirstLog = std::function<void(const std::function<bool(const std::optional<ActivityEntry>&)>&)>;

// The same history, read from `log` only as far as `limit` needs: up to the
// `limit`th start, successful or failed, counted from the newest. An older
// start would rank below those, and a start claims only a completion after
// it, so the first `limit` items come out as from the whole log (for a log
// whose entries are in the order of their dates, as the agent writes it).
std::vector<HistoryItem> backupHistory(const NewestFirstLog& log, std::vector<Instant> completions, std::size_t limit);

// For a history taken while Time Machine runs a backup: the newest start,
// when no completion has claimed it, is that backup, "running" rather than
// "unknown". An older start without a completion stays unknown.
void markRunning(std::vector<HistoryItem>& history);

}  // namespace quillon
