/*
 * Feeds doctorChecks a healthy set of facts with something spoiled in it, and looks at what the
 * checks then report. The first test compares the outcomes of the whole set of checks, the second
 * the wording of the tool's check. The facts are plain values passed in, so a case is made by
 * assigning fields.
 */
#include "agent/doctor.h"

#include <gtest/gtest.h>

#include <map>

#include "agent/healthy_facts.h"

namespace quillon {
namespace {

using testing::healthy;
using testing::kNewYork;
using Outcome = DoctorCheck::Outcome;

// Each check's outcome by its name, in words.
std::map<std::string, std::string> outcomes(const HealthFacts& facts) {
  // A map compares whatever order the checks come in, and a check that is missing or has a new
  // name still shows as a difference.
  std::map<std::string, std::string> result;
  for (const DoctorCheck& check : doctorChecks(facts, kNewYork)) {
    result[check.check] = std::string(DoctorCheck::outcomeNames.textOf(check.outcome));
  }
  return result;
}

// A check that does not apply, or that another check's failure stands for,
// is skipped, never passed; what needs a person fails.
TEST(Doctor, PassesFailsOrSkipsEachCheck) {
  // The baseline for every case: a case lists just the checks that depart from it, so an
  // unexpected side effect on another check fails too.
  const std::map<std::string, std::string> allPassed{{"tool", "passed"},     {"destination", "passed"},
                                                     {"settings", "passed"}, {"store", "passed"},
                                                     {"agent", "passed"},    {"lastBackup", "passed"}};
  const struct {
    const char* name;
    // A plain function pointer, which lambdas without captures convert to; a case can thus work on
    // nothing but the facts it is handed.
    void (*change)(HealthFacts&);
    std::map<std::string, std::string> differences;
  } cases[] = {
      {"healthy", [](HealthFacts&) {}, {}},
      {"no service manager", [](HealthFacts& f) { f.registration = std::nullopt; }, {{"agent", "skipped"}}},
      {"not registered, and nothing needs the agent",
       [](HealthFacts& f) {
         // With the schedule off, a missing registration is no fault and no backup is expected, so
         // two checks are skipped. The next case keeps the schedule on, and the same registration
         // fails.
         f.inEffect.schedule.isEnabled = false;
         f.registration = ServiceStatus::notRegistered;
       },
       {{"agent", "skipped"}, {"lastBackup", "skipped"}}},
      {"not registered while the schedule is on",
       [](HealthFacts& f) { f.registration = ServiceStatus::notRegistered; },
       {{"agent", "failed"}}},
      {"waiting for approval",
       [](HealthFacts& f) { f.registration = ServiceStatus::requiresApproval; },
       {{"agent", "failed"}}},
      {"the tool fails for the destinations",
       [](HealthFacts& f) { f.destinations = std::unexpected(Error{"tmutil exited with 1"}); },
       {{"tool", "failed"}, {"destination", "skipped"}}},
      {"no backup disk",
       [](HealthFacts& f) { f.destinations = std::vector<Destination>{}; },
       {{"destination", "failed"}}},
      {"no settings file", [](HealthFacts& f) { f.settings = std::nullopt; }, {{"settings", "skipped"}}},
      {"no store's folder yet", [](HealthFacts& f) { f.storeFolderMade = false; }, {{"store", "skipped"}}},
      {"a store that can't be written",
       [](HealthFacts& f) { f.storeProblems = {Error{"Couldn't write in /q: No space left on device"}}; },
       {{"store", "failed"}}},
      {"an old backup",
       [](HealthFacts& f) { f.preferences->lastBackup = f.now - 13 * 3600; },
       {{"lastBackup", "failed"}}},
      {"an old backup while one runs",
       [](HealthFacts& f) {
         // The same 13 hours that fail in the case before; a running backup is enough for the
         // check to pass.
         f.preferences->lastBackup = f.now - 13 * 3600;
         f.status->running = true;
       },
       {}},
      {"preferences unreadable while the schedule is on",
       [](HealthFacts& f) { f.preferences = std::unexpected(Error{"No preferences file"}); },
       {{"lastBackup", "failed"}}},
      {"preferences unreadable while the schedule is off",
       [](HealthFacts& f) {
         // Unreadable preferences fail only while the schedule needs them; here the check is
         // skipped.
         f.inEffect.schedule.isEnabled = false;
         f.preferences = std::unexpected(Error{"No preferences file"});
       },
       {{"lastBackup", "skipped"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so that no change carries over into the next.
    HealthFacts facts = healthy();
    c.change(facts);
    auto expected = allPassed;
    for (const auto& [check, outcome] : c.differences) expected[check] = outcome;
    EXPECT_EQ(outcomes(facts), expected);
  }
}

// The advice follows how the tool ended, whatever its words say.
TEST(Doctor, AdvisesOnTheToolByTheKindOfItsFailure) {
  // The last case mentions both a time limit and a signal but has Kind::other, so advice picked by
  // matching words would come out wrong.
  const struct {
    Error error;
    std::string advice;
  } cases[] = {
      {{"tmutil was ended after 120 s", Error::Kind::timedOut}, "Time Machine may be busy"},
      {{"tmutil was killed by signal 11 (Segmentation fault)", Error::Kind::signaled}, "The tool crashed"},
      {{"Couldn't launch /usr/bin/tmutil: No such file or directory", Error::Kind::notLaunched},
       "Time Machine's tool can't be run on this system"},
      {{"helper was ended after 5 s; was killed by signal 9", Error::Kind::other}, "Give the terminal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error.description);
    HealthFacts facts = healthy();
    facts.status = std::unexpected(c.error);
    // Relies on the tool's check being the first in the list.
    const DoctorCheck tool = doctorChecks(facts, kNewYork).front();
    EXPECT_EQ(tool.outcome, Outcome::failed);
    const std::string said = "Time Machine's tool fails: " + c.error.description + ". " + c.advice;
    // Compares only the beginning, since each advice above is just its opening words and the text
    // may go on.
    EXPECT_EQ(tool.text.substr(0, said.size()), said);
  }
}

}  // namespace
}  // namespace quillon
