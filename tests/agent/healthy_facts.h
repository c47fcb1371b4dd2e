#pragma once

#include "agent/health.h"
#include "region/renderings.h"

namespace quillon::testing {

inline const Instant kHealthNow = Instant::fromUnixSeconds(1797422400);  // 2026-12-16T12:00:00Z
inline const Renderings kNewYork(Region{"en_US", "America/New_York"});

// Healthy facts: an interval schedule of 4 hours, backed up an hour ago,
// the agent enabled.
inline HealthFacts healthy() {
  HealthFacts facts{.now = kHealthNow};
  facts.settingsPath = "/home/q/Quillon/settings.json";
  facts.inEffect.schedule.isEnabled = true;
  facts.inEffect.schedule.intervalHours = 4;
  facts.settings = SettingsReading{facts.inEffect, {}};
  facts.destinations = std::vector<Destination>{{"1", "NAS", "Network", std::nullopt}};
  facts.preferences = TimeMachinePreferences{true, kHealthNow - 3600, {kHealthNow - 3600}};
  facts.registration = ServiceStatus::enabled;
  return facts;
}

}  // namespace quillon::testing
