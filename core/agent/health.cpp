/*
 * Gathers in one pass what attention() and doctorChecks() judge, so that both can work from one
 * snapshot taken at `now`. Failures of the tool are kept as facts and don't end the gathering.
 */
#include "agent/health.h"

namespace quillon {

FailedStarts failedStarts(const std::vector<ActivityEntry>& newestFirst) {
  FailedStarts failed;
  // Entries of other kinds are passed over without ending the row. From newest to oldest, failure
  // C, a cleanup, failure B, a start, failure A gives a count of 2, C's reason and B's date.
  for (const ActivityEntry& entry : newestFirst) {
    if (entry.kind == ActivityEntry::Kind::backup && entry.message == Agent::startedMessage) break;
    if (entry.kind != ActivityEntry::Kind::error || !entry.message.starts_with(Agent::startFailedOpening)) continue;
    if (failed.count++ == 0) failed.latestReason = entry.message.substr(Agent::startFailedOpening.size());
    failed.since = entry.date;
  }
  return failed;
}

HealthFacts Agent::healthFacts(const Store& store, Outside& outside, const ServiceManager& service, Instant now) {
  HealthFacts facts{.now = now};
  if (!store.directory().empty()) {
    facts.settingsPath = store.directory() / Store::settingsFileName;
    facts.settings = readSettingsFile(facts.settingsPath);
  }
  // The check reads the file as the agent does, so what it read is what the
  // agent works with; no second reading of the file.
  facts.managed = store.managedSettings();
  // The organization's forced values are laid over the file's settings, or over the defaults when
  // no file could be used.
  facts.inEffect = facts.managed.forced.appliedTo(facts.settings && facts.settings->settings ? *facts.settings->settings
                                                                                             : QuillonSettings());
  facts.status = outside.status();
  facts.destinations = outside.destinations();
  facts.preferences = outside.preferences();
  facts.failedStarts = failedStarts(store.activity(kFailedStartsSearched));
  facts.storeProblems = store.problems();
  // Given to exists() so that a failed look counts as no folder instead of throwing.
  std::error_code unknown;
  facts.storeFolderMade = store.directory().empty() || std::filesystem::exists(store.directory(), unknown);
  if (service.isAvailable()) facts.registration = service.status();
  // At most one of the two is set; a pause that has run out sets neither.
  if (auto pause = store.loadPause(); pause && pause->holds(now)) {
    facts.pause = pause;
  } else if (pause && pause->startsAfter(now)) {
    facts.pauseAhead = pause;
  }
  return facts;
}

}  // namespace quillon
