#include "agent/history.h"

#include <algorithm>

#include "agent/health.h"

namespace quillon {

std::vector<HistoryItem> backupHistory(const std::vector<ActivityEntry>& entries, std::vector<Instant> completions,
                                       std::size_t limit) {
  using Outcome = HistoryItem::Outcome;
  std::vector<HistoryItem> starts;
  for (const ActivityEntry& entry : entries) {
    if (entry.kind == ActivityEntry::Kind::backup && entry.message == Agent::startedMessage) {
      starts.push_back({entry.date, std::nullopt, Outcome::unknown, ""});
    } else if (entry.kind == ActivityEntry::Kind::error && entry.message.starts_with(Agent::startFailedOpening)) {
      starts.push_back(
          {entry.date, std::nullopt, Outcome::failed, entry.message.substr(Agent::startFailedOpening.size())});
    }
  }
  std::ranges::stable_sort(starts, {}, [](const HistoryItem& item) { return *item.started; });
  std::ranges::sort(completions);
  std::vector<bool> claimed(completions.size(), false);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    HistoryItem& start = starts[i];
    if (start.outcome == Outcome::failed) continue;
    const auto first = std::ranges::lower_bound(completions, *start.started);
    if (first == completions.end()) continue;
    if (i + 1 < starts.size() && *first >= *starts[i + 1].started) continue;
    start.completed = *first;
    start.outcome = Outcome::completed;
    claimed[static_cast<std::size_t>(first - completions.begin())] = true;
  }
  std::vector<HistoryItem> history = std::move(starts);
  for (std::size_t i = 0; i < completions.size(); ++i) {
    if (!claimed[i]) history.push_back({std::nullopt, completions[i], Outcome::completed, ""});
  }
  const auto when = [](const HistoryItem& item) { return item.started ? *item.started : *item.completed; };
  std::ranges::stable_sort(history, [&](const HistoryItem& a, const HistoryItem& b) { return when(a) > when(b); });
  if (history.size() > limit) history.resize(limit);
  return history;
}

}  // namespace quillon
