#pragma once

#include <string>
#include <vector>

#include "agent/health.h"
#include "region/renderings.h"

namespace quillon {

// One check of the doctor: its stable name, whether it passed, and a line
// for people that says what was found and, when it failed, what to do.
struct DoctorCheck {
  std::string check;
  bool ok = false;
  std::string text;

  bool operator==(const DoctorCheck&) const = default;
};

// The checks, in this order: "tool" (Time Machine's tool answers for the
// status and the destinations), "destination" (a backup disk is
// configured), "settings" (settings.json reads, with nothing to say about
// it, a missing file passes, and no value of the organization's settings is
// ignored, each such value named with its reason), "store" (the store's folder can be written
// and its files read; one not made yet passes), "agent" (registered and enabled; passes where there
// is no service manager, and while the schedule and the snapshot policy are
// off), "lastBackup" (no older than backupAgeLimit; passes while the
// schedule is off).
std::vector<DoctorCheck> doctorChecks(const HealthFacts& facts, const Renderings& renderings);

}  // namespace quillon
