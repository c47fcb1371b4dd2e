/*
 * Turns the agent's log entries and Time Machine's completion dates into one list of backups. The
 * main overload sorts both inputs oldest first, lets each successful start look for its
 * completion, adds the completions left over as items of their own, and only then reorders newest
 * first and cuts to the limit. The log overload gathers just the start entries and hands them to
 * the main one. markRunning is a separate step on a finished history and relies on that
 * newest-first order.
 */
#include "agent/history.h"

#include <algorithm>

#include "agent/health.h"

namespace quillon {

namespace {

bool isStart(const ActivityEntry& entry) {
  return (entry.kind == ActivityEntry::Kind::backup && entry.message == Agent::startedMessage) ||
         (entry.kind == ActivityEntry::Kind::error && entry.message.starts_with(Agent::startFailedOpening));
}

}  // namespace

std::vector<HistoryItem> backupHistory(const std::vector<ActivityEntry>& entries, std::vector<Instant> completions,
                                       std::size_t limit) {
  using Outcome = HistoryItem::Outcome;
  std::vector<HistoryItem> starts;
  for (const ActivityEntry& entry : entries) {
    if (!isStart(entry)) continue;
    if (entry.kind == ActivityEntry::Kind::backup) {
      starts.push_back({entry.date, std::nullopt, Outcome::unknown, ""});
    } else {
      starts.push_back(
          {entry.date, std::nullopt, Outcome::failed, entry.message.substr(Agent::startFailedOpening.size())});
    }
  }
  // Oldest first, so that starts[i + 1] below is the next start in time, failed ones included.
  // Every item here has a start date, which makes the dereference valid.
  std::ranges::stable_sort(starts, {}, [](const HistoryItem& item) { return *item.started; });
  std::ranges::sort(completions);
  std::vector<bool> claimed(completions.size(), false);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    HistoryItem& start = starts[i];
    if (start.outcome == Outcome::failed) continue;
    // With starts at 100 and 200 and completions at 150 and 200, the first start takes 150 and the
    // second takes 200. Of two starts at the same instant, only the later in the list can claim,
    // because the bound below is exclusive.
    const auto first = std::ranges::lower_bound(completions, *start.started);
    if (first == completions.end()) continue;
    if (i + 1 < starts.size() && *first >= *starts[i + 1].started) continue;
    start.completed = *first;
    start.outcome = Outcome::completed;
    claimed[static_cast<std::size_t>(first - completions.begin())] = true;
  }
  std::vector<HistoryItem> history = std::move(starts);
  // A second completion before the next start is claimed by nobody: with starts at 100 and 200,
  // 150 is paired and 160 becomes its own item.
  for (std::size_t i = 0; i < completions.size(); ++i) {
    if (!claimed[i]) history.push_back({std::nullopt, completions[i], Outcome::completed, ""});
  }
  const auto when = [](const HistoryItem& item) { return item.started ? *item.started : *item.completed; };
  std::ranges::stable_sort(history, [&](const HistoryItem& a, const HistoryItem& b) { return when(a) > when(b); });
  if (history.size() > limit) history.resize(limit);
  return history;
}

std::vector<HistoryItem> backupHistory(const NewestFirstLog& log, std::vector<Instant> completions, std::size_t limit) {
  // Only the starts are kept, so a long log costs little memory either.
  std::vector<ActivityEntry> starts;
  // The visitor tests the limit only after adding an entry, so a limit of zero has to be caught
  // before the log is read.
  if (limit > 0) {
    log([&](const std::optional<ActivityEntry>& entry) {
      if (entry && isStart(*entry)) starts.push_back(*entry);
      return starts.size() < limit;
    });
  }
  return backupHistory(starts, std::move(completions), limit);
}

void markRunning(std::vector<HistoryItem>& history) {
  const auto newest = std::ranges::find_if(history, [](const HistoryItem& item) { return item.started.has_value(); });
  if (newest != history.end() && newest->outcome == HistoryItem::Outcome::unknown) {
    newest->outcome = HistoryItem::Outcome::running;
  }
}

}  // namespace quillon
