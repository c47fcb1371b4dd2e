#pragma once

#include <string>
#include <vector>

#include "agent/health.h"
#include "region/renderings.h"
#include "util/case_names.h"

namespace quillon {

// One check of the doctor: its stable name, its outcome, and a line for
// people that says what was found and, when it failed, what to do. A check
// that does not apply here (no service manager, the schedule off), or that
// cannot be made for a cause another check names, is skipped: neither a
// pass nor a problem, and no failure of the doctor's.
struct DoctorCheck {
  enum class Outcome { passed, failed, skipped };
  static constexpr CaseNames<Outcome, 3> outcomeNames{
      {{{Outcome::passed, "passed"}, {Outcome::failed, "failed"}, {Outcome::skipped, "skipped"}}}};

  std::string check;
  Outcome outcome = Outcome::failed;
  std::string text;

  bool failed() const { return outcome == Outcome::failed; }
  bool operator==(const DoctorCheck&) const = default;
};

// The checks, in this order: "tool" (Time Machine's tool answers for the
// status and the destinations), "destination" (a backup disk is
// configured; skipped when the tool fails), "settings" (settings.json
// reads, with nothing to say about it, and no value of the organization's
// settings is ignored, each such value named with its reason; skipped when
// there is no file and nothing is ignored), "store" (the store's folder can
// be written and its files read; skipped when it is not made yet), "agent"
// (registered and enabled; skipped where there is no service manager, and,
// when not registered, while the schedule and the snapshot policy are off),
// "lastBackup" (no older than backupAgeLimit, or a backup runs; skipped
// while the schedule is off).
std::vector<DoctorCheck> doctorChecks(const HealthFacts& facts, const Renderings& renderings);

}  // namespace quillon
