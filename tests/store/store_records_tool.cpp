// The C++ half of the test that holds the store's JSON Schemas and its
// readers to each other (schemas_test.py):
//
//   store_records_tool write FOLDER   writes records of every kind with the
//                                     store's own writers, one store a
//                                     subfolder of FOLDER
//   store_records_tool read TABLE     reads each document of the table with
//                                     its record's reader and fails unless
//                                     the reader's verdict is the table's
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "region/renderings.h"
#include "store/store.h"
#include "util/file_io.h"
#include "util/json.h"

namespace {

using namespace quillon;

// The ends of the 64-bit range show whether schema and reader agree on integers that a narrower
// type or a double couldn't hold exactly.
constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();

// Instants as a clock gives them, with a fraction of a second, at the ends
// of what the date form holds and in between.
const Instant kNow = Instant::fromUnixSeconds(1797448440.731);     // 2026-12-16T19:14:00.731Z
const Instant kFirst = Instant::fromUnixSeconds(-62135596800.0);   // 0001-01-01T00:00:00Z
// Dates are stored in whole seconds. The fraction here must be dropped, since rounding up would
// give the first second of year 10000, outside the form.
const Instant kLast = Instant::fromUnixSeconds(253402300799.999);  // 9999-12-31T23:59:59.999Z
const Instant kLeapDay = Instant::fromUnixSeconds(951782400.5);    // 2000-02-29T00:00:00.5Z

// The first entry stays at the defaults; the others each move away from them in their own way, so
// the schemas meet ordinary, extreme and empty values.
std::vector<QuillonSettings> settingsToWrite() {
  std::vector<QuillonSettings> all(4);
  all[1].schedule.isEnabled = true;
  all[1].schedule.mode = BackupSchedule::Mode::calendar;
  all[1].schedule.times = {{0, 0}, {23, 59}, {12, 30}};
  all[1].schedule.weekdays = {2, 4, 6};
  all[1].schedule.hasQuietHours = true;
  all[1].schedule.quietStart = {22, 0};
  all[1].schedule.quietEnd = {7, 0};
  all[1].snapshots.isEnabled = true;
  all[1].snapshots.keepsFreeSpace = true;
  // Nothing is validated: any integer, empty lists, days that never come.
  all[2].schedule.times = {};
  all[2].schedule.weekdays = {};
  all[2].schedule.intervalHours = kMost;
  all[2].schedule.idleMinutes = kLeast;
  all[2].snapshots.maxCount = kLeast;
  all[2].snapshots.minFreeGB = kMost;
  // Neither the hours and minutes nor the weekdays here exist on a clock or calendar; they must
  // still be written as they stand.
  all[3].schedule.times = {{kLeast, kMost}, {-1, 60}};
  all[3].schedule.weekdays = {kLeast, 0, 8, kMost};
  all[3].schedule.quietStart = {24, -1};
  all[3].snapshots.maxAgeHours = 0;
  return all;
}

// The first state has no member set and the second has the dates but no wait. Each wait reason
// then gets a state of its own, with quiet hours twice for two different ends, which makes eight
// in all.
std::vector<AgentState> statesToWrite() {
  std::vector<AgentState> all(2);
  all[1].lastAttempt = kNow;
  all[1].lastCleanup = kFirst;
  all[1].lastCheck = kLast;
  all[1].managedProblems = "0123456789abcdef";
  for (const WaitReason& reason :
       {WaitReason::quietHours(kLeapDay), WaitReason::quietHours(kLast), WaitReason::onBattery(), WaitReason::inUse(),
        WaitReason::backupRunning(), WaitReason::destinationMissing()}) {
    AgentState waiting;
    waiting.lastCheck = kNow;
    waiting.waiting = reason;
    all.push_back(waiting);
  }
  return all;
}

// The pauses cover one with no end, one of two hours, one over the whole range of dates and one
// that ends the instant it begins.
std::vector<BackupPause> pausesToWrite() {
  return {{kNow, std::nullopt}, {kNow, kNow + 7200}, {kFirst, kLast}, {kLeapDay, kLeapDay}};
}

// These cover what JSON must escape or pass through: quotes, backslashes, control characters, text
// outside ASCII, an empty string and a long one. A hex escape takes in every hex digit that
// follows, so the space after \x7F has to stay.
std::vector<std::string> messagesToWrite() {
  return {"Started a backup",
          "",
          "Paused backups until 17.12.26, 04:14",
          "Löschte 2 lokale Schnappschüsse \u202F\u200F\u05D2\u0644\u00A0🗂",
          "Backup failed to start: \"quoted\" \\ back\tslash\r\nline\x1b[2J\x07\x7F end",
          std::string(5000, 'x')};
}

int write(const std::filesystem::path& folder) {
  std::size_t made = 0;
  // Each call counts up, so no record replaces another: settings go to folders 0 to 3, states to 4
  // to 11, pauses to 12 to 15 and the log to 16, 17 stores in all.
  const auto next = [&] { return Store(folder / std::to_string(made++)); };
  const Renderings renderings = Renderings::plain(Region{"en_US", "UTC"});
  std::vector<Error> failures;
  // Errors are gathered instead of ending the run at the first, so one run reports every record
  // that couldn't be saved.
  const auto keep = [&](const auto& saved) {
    if (!saved) failures.push_back(saved.error());
  };
  for (const auto& settings : settingsToWrite()) keep(next().saveSettings(settings));
  for (const auto& state : statesToWrite()) keep(next().save(state));
  for (const auto& pause : pausesToWrite()) keep(next().pause(pause.since, pause.until, renderings));
  for (const auto& failure : failures) std::cerr << failure.description << "\n";
  if (!failures.empty()) return 1;
  // One store takes all the messages, since log entries are appended where the other records
  // replace their file. Every message is logged under every kind.
  const Store log = next();
  for (const auto& message : messagesToWrite()) {
    for (const auto kind : ActivityEntry::allKinds) log.log(kind, message);
  }
  std::cout << made << " stores written in " << folder.string() << "\n";
  return 0;
}

// Whether the record's own reader takes `document`.
Expected<bool> reads(const std::string& record, const std::string& document) {
  const auto value = parseJson(document);
  // Text that isn't JSON counts as refused by the reader. An error is returned only for a record
  // name that has no reader here.
  if (!value) return false;
  if (record == "settings") return QuillonSettings::fromJson(*value).has_value();
  if (record == "state") return AgentState::fromJson(*value).has_value();
  if (record == "pause") return BackupPause::fromJson(*value).has_value();
  if (record == "activity-entry") return ActivityEntry::fromJson(*value).has_value();
  return failure("no reader for the record \"" + record + "\"");
}

int read(const std::filesystem::path& tablePath) {
  const auto text = readFile(tablePath);
  // A failed read is passed on as a failed parse, so the single check below covers a missing file,
  // bad JSON and a table that isn't an array.
  const auto table = text ? parseJson(*text) : Expected<Json>(std::unexpected(text.error()));
  if (!table || !table->is_array()) {
    std::cerr << "Couldn't read the table " << tablePath.string() << "\n";
    return 2;
  }
  int disagreements = 0;
  for (const Json& row : *table) {
    const auto record = row.at("record").get<std::string>();
    // The document is held as a string inside the row, which lets the table include text that
    // isn't valid JSON.
    const auto document = row.at("document").get<std::string>();
    const bool expected = row.at("reads").get<bool>();
    const auto verdict = reads(record, document);
    // This asks whether there was a verdict at all; the verdict itself is the value inside,
    // compared further down.
    if (!verdict) {
      std::cerr << verdict.error().description << "\n";
      return 2;
    }
    if (*verdict != expected) {
      ++disagreements;
      std::cerr << "The " << record << " reader " << (*verdict ? "takes" : "refuses") << " " << document << " ("
                << row.at("why").get<std::string>() << ")\n";
    }
  }
  std::cout << table->size() << " documents read, " << disagreements << " against the table\n";
  // Exit code 1 means the readers and the table disagree, while 2 is kept for a run that couldn't
  // do the comparison, wrong usage included.
  return disagreements == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 2 && arguments[0] == "write") return write(arguments[1]);
  if (arguments.size() == 2 && arguments[0] == "read") return read(arguments[1]);
  std::cerr << "usage: store_records_tool write FOLDER | read TABLE\n";
  return 2;
}
