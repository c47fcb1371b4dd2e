/*
 * Turns the text of the settings into typed settings plus a list of problems, in two stages. The
 * raw JSON is first walked for its shape (missing, mistyped and unknown members), then the typed
 * values are checked for their ranges. The helpers share no state: each appends to a vector that
 * its caller passes in, so the order of calls is the order in which people read the problems. The
 * range stage needs typed settings and is skipped when the reader refuses the document.
 */
#include "store/settings_check.h"

#include <algorithm>
#include <cstdint>

#include "snapshots/snapshot_policy.h"
#include "store/store.h"
#include "util/file_io.h"
#include "util/utf8.h"

namespace quillon {

using Kind = SettingKey::Kind;


namespace {

constexpr std::string_view kClockHours = "0 to 23";
constexpr std::string_view kClockMinutes = "0 to 59";

// Hour and minute are tested apart, so 25:70 gives two problems, one at `where`.hour and one at
// `where`.minute. `consequence` ends both messages, because a wrong time means something else in a
// list of times than at the edge of the quiet hours.
void checkClock(const TimeOfDay& time, const std::string& where, std::string_view consequence,
                std::vector<SettingsProblem>& problems) {
  if (time.hour < 0 || time.hour > 23) {
    problems.push_back({where + ".hour", std::to_string(time.hour) + " is an hour no clock shows: " + std::string(consequence),
                        std::string(kClockHours)});
  }
  if (time.minute < 0 || time.minute > 59) {
    problems.push_back({where + ".minute",
                        std::to_string(time.minute) + " is a minute no clock shows: " + std::string(consequence),
                        std::string(kClockMinutes)});
  }
}

// The bound is inclusive: with `least` 1, a value of 1 passes and 0 is reported with "1 or more"
// as what is allowed.
void checkAtLeast(std::int64_t value, std::int64_t least, const std::string& where, const std::string& what,
                  std::vector<SettingsProblem>& problems) {
  if (value < least) problems.push_back({where, what, std::to_string(least) + " or more"});
}

void checkSchedule(const BackupSchedule& schedule, std::vector<SettingsProblem>& problems) {
  const std::string intervalsAllowed = "1 to " + std::to_string(kLongestIntervalHours);
  if (schedule.intervalHours < 1) {
    problems.push_back({settingPath<&BackupSchedule::intervalHours>(),
                        "an interval below 1 hour starts a backup at every start of the agent", intervalsAllowed});
  } else if (schedule.intervalHours > kLongestIntervalHours) {
    problems.push_back({settingPath<&BackupSchedule::intervalHours>(),
                        "an interval above a year leaves the Mac without a scheduled backup for longer than that",
                        intervalsAllowed});
  }
  // The mode decides only whether missing times or weekdays are a problem. Values that are present
  // are checked in both modes, so a wrong time is reported under an interval schedule too.
  const bool calendar = schedule.mode == BackupSchedule::Mode::calendar;
  if (calendar && schedule.times.empty()) {
    problems.push_back({settingPath<&BackupSchedule::times>(), "a calendar schedule without times never backs up",
                        "at least one time"});
  }
  for (std::size_t i = 0; i < schedule.times.size(); ++i) {
    // The index counts from 0 and becomes part of the path: a wrong hour in the second time is
    // reported at "schedule.times[1].hour". The isUnder functions of the edit and profile code
    // rely on this form to trace a problem back to its key.
    checkClock(schedule.times[i], settingPath<&BackupSchedule::times>() + "[" + std::to_string(i) + "]",
               "this time never comes", problems);
  }
  // Counts only days that can match. Weekdays 0 and 9 in calendar mode give three problems: one
  // for each stray day and one because no usable weekday is left.
  bool anyWeekday = false;
  for (const std::int64_t day : schedule.weekdays) {
    if (day >= 1 && day <= 7) {
      anyWeekday = true;
      continue;
    }
    // The path carries no index, unlike that of a time: the weekdays are a sorted set here, so a
    // position would not tell where the day stood in the file.
    problems.push_back({settingPath<&BackupSchedule::weekdays>(),
                        std::to_string(day) + " is no weekday: it never matches", "1 (Sunday) to 7 (Saturday)"});
  }
  if (calendar && !anyWeekday) {
    problems.push_back({settingPath<&BackupSchedule::weekdays>(), "a calendar schedule without weekdays never backs up",
                        "at least one of 1 to 7"});
  }
  checkAtLeast(schedule.idleMinutes, 0, settingPath<&BackupSchedule::idleMinutes>(), "a negative idle time never waits",
               problems);
  checkClock(schedule.quietStart, settingPath<&BackupSchedule::quietStart>(), "quiet hours never begin", problems);
  checkClock(schedule.quietEnd, settingPath<&BackupSchedule::quietEnd>(), "quiet hours never begin", problems);
}

void checkPolicy(const SnapshotPolicy& policy, std::optional<std::int64_t> startupCapacity,
                 std::vector<SettingsProblem>& problems) {
  checkAtLeast(policy.maxCount, 1, settingPath<&SnapshotPolicy::maxCount>(),
               "a count limit below 1 deletes every local snapshot", problems);
  checkAtLeast(policy.maxAgeHours, 1, settingPath<&SnapshotPolicy::maxAgeHours>(),
               "an age limit below 1 hour deletes every local snapshot", problems);
  checkAtLeast(policy.minFreeGB, 0, settingPath<&SnapshotPolicy::minFreeGB>(),
               "a negative amount of free space is never missing", problems);
  // Without a known capacity the goal can't be judged, so nothing is said about it. The optional
  // is tested first because the call dereferences it.
  if (startupCapacity && !freeSpaceGoalFits(policy, *startupCapacity)) {
    // The capacity is in bytes and the goal in units of 1,000,000,000 bytes. The division drops
    // the remainder, so a disk of 500,900,000,000 bytes is shown as "0 to 500" and the bound named
    // is not above what the disk holds.
    problems.push_back({settingPath<&SnapshotPolicy::minFreeGB>(),
                        std::to_string(policy.minFreeGB) +
                            " GB is more than the startup disk holds: asking for that much free space would delete "
                            "every local snapshot, so the agent asks for none",
                        "0 to " + std::to_string(*startupCapacity / 1'000'000'000)});
  }
}

// A syntax-only SAX handler that remembers where the parser gave up.
struct SyntaxProbe {
  // Stays 0 until parse_error is called; syntaxProblem guards against that value before it
  // subtracts 1.
  std::size_t position = 0;
  std::string message;

  // Each event returns true, which tells nlohmann to go on, and drops its value. No document is
  // built, so the probe costs little memory even on a large text.
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(Json::number_integer_t) { return true; }
  bool number_unsigned(Json::number_unsigned_t) { return true; }
  bool number_float(Json::number_float_t, const std::string&) { return true; }
  bool string(std::string&) { return true; }
  bool binary(Json::binary_t&) { return true; }
  bool start_object(std::size_t) { return true; }
  bool key(std::string&) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return true; }
  bool end_array() { return true; }
  // A template because nlohmann passes more than one exception type here: parse_error for bad
  // syntax, out_of_range for a number too large for a double. Both have what(), which is all that
  // is used.
  template <typename Exception>
  bool parse_error(std::size_t at, const std::string&, const Exception& error) {
    position = at;
    // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..." -> "syntax error ..."
    message = error.what();
    // Only the text up to the first ": " goes, so later colons in the message survive. A message
    // without one is kept whole.
    const auto colon = message.find(": ");
    if (colon != std::string::npos) message.erase(0, colon + 2);
    // The message quotes the last bytes read, which can stop inside a
    // character: what people read stays valid UTF-8.
    message = decodeUtf8Replacing(message);
    // Returning false ends the parse, so position and message describe the first error.
    return false;
  }
};

// nlohmann gives the number of bytes read, up to the last byte of the
// offending token; the location is that byte's, as nlohmann's own messages
// give it. Lines and columns count from 1 as editors do, columns in bytes.
SettingsProblem syntaxProblem(std::string_view text) {
  SyntaxProbe probe;
  // Strict mode makes anything after the first complete value an error too. Success here means
  // that this parser has no position to offer, hence a problem of the whole text.
  if (Json::sax_parse(text.begin(), text.end(), &probe, nlohmann::json::input_format_t::json, /*strict=*/true)) {
    return {"", "the text isn't valid JSON", ""};
  }
  // The position counts bytes from 1 and the offset from 0, hence the subtraction. The test for 0
  // keeps the unsigned value from wrapping round, and the minimum keeps the offset within the text
  // when the parser stopped at its end.
  const std::size_t end = std::min(probe.position > 0 ? probe.position - 1 : 0, text.size());
  const std::string_view before = text.substr(0, end);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  return {"line " + std::to_string(line) + ", column " + std::to_string(end - lineStart + 1), probe.message, ""};
}

// A value as the file holds it, in short. nlohmann's dump recurses once per
// level of nesting; the project's compact writer does not.
std::string shown(const Json& value) { return cutToLimit(encodeCompact(value), 40); }

// The default covers nlohmann's signed, unsigned and floating-point kinds together. A fraction
// that is refused is therefore described as "a number, not a whole number".
std::string typeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "true or false";
    case Json::value_t::null: return "null";
    default: return "a number";
  }
}

// Returns nothing so that callers can write `return mistyped(...)` and report and leave in one
// statement. `allowed` stays empty because the message already names the wanted form.
void mistyped(const Json& value, const std::string& where, std::string_view wanted,
              std::vector<SettingsProblem>& problems) {
  problems.push_back({where, shown(value) + " is " + typeName(value) + ", not " + std::string(wanted), ""});
}

// Asks the project's own integer reader instead of nlohmann's type tests, so that what counts as a
// whole number is decided in one place. The number itself is dropped.
bool readsAsInteger(const Json& value) { return json::integer(value, "").has_value(); }

void checkInteger(const Json& value, const std::string& where, std::vector<SettingsProblem>& problems) {
  if (!readsAsInteger(value)) mistyped(value, where, "a whole number", problems);
}

// Both fields are looked at even when the first is wrong, so an empty object gives two problems,
// one for "hour" and one for "minute".
void checkTimeShape(const Json& value, const std::string& where, std::vector<SettingsProblem>& problems) {
  if (!value.is_object()) return mistyped(value, where, "an object with \"hour\" and \"minute\"", problems);
  for (const char* field : {"hour", "minute"}) {
    const auto member = value.find(field);
    if (member == value.end()) {
      problems.push_back({where + "." + field, "missing", ""});
    } else {
      checkInteger(*member, where + "." + field, problems);
    }
  }
}

// Judges form alone: an hour of 99 passes here and is reported by checkSettings. The switch has no
// default, which lets compilers that check enum switches point out a kind added later.
void checkMemberShape(const SettingKey& key, const Json& value, std::vector<SettingsProblem>& problems) {
  const std::string where = key.path();
  switch (key.kind()) {
    case Kind::flag:
      if (!value.is_boolean()) mistyped(value, where, "true or false", problems);
      return;
    case Kind::integer: return checkInteger(value, where, problems);
    case Kind::mode:
      // The type is tested first because get<std::string>() throws on a value that isn't a string.
      if (!value.is_string() || !BackupSchedule::modeFromRawValue(value.get<std::string>())) {
        problems.push_back({where, shown(value) + " is no mode", "\"interval\" or \"calendar\""});
      }
      return;
    case Kind::timeOfDay: return checkTimeShape(value, where, problems);
    case Kind::times:
      if (!value.is_array()) return mistyped(value, where, "an array", problems);
      // An empty array has the right form and passes. Whether a schedule may go without times
      // depends on its mode, which checkSchedule knows.
      for (std::size_t i = 0; i < value.size(); ++i) {
        checkTimeShape(value[i], where + "[" + std::to_string(i) + "]", problems);
      }
      return;
    case Kind::weekdays:
      if (!value.is_array()) return mistyped(value, where, "an array", problems);
      for (std::size_t i = 0; i < value.size(); ++i) checkInteger(value[i], where + "[" + std::to_string(i) + "]", problems);
      return;
  }
}

bool isKnownMember(std::string_view path) { return settingKeyNamed(path) != nullptr; }

// Walks the document against the members the agent reads. `fatal` gets what
// makes the reader fail; `ignored` gets the members it skips, which are
// mostly misspellings of the ones it needs.
void checkShape(const Json& document, std::vector<SettingsProblem>& fatal, std::vector<SettingsProblem>& ignored) {
  // Ends the walk here: nlohmann's items() also iterates arrays, with the indexes as names, so
  // each element of an array would be listed as an unknown member.
  if (!document.is_object()) return mistyped(document, "", "an object", fatal);
  const std::string_view groups[] = {QuillonSettings::scheduleName, QuillonSettings::snapshotsName};
  for (const std::string_view group : groups) {
    const auto found = document.find(group);
    if (found == document.end()) {
      fatal.push_back({std::string(group), "missing", ""});
    } else if (!found->is_object()) {
      mistyped(*found, std::string(group), "an object", fatal);
    }
  }
  // A misspelling shows up twice, from both sides: "schedule.intervalHour" is listed as ignored
  // here, and the loop below reports "schedule.intervalHours" as missing.
  for (const auto& [name, value] : document.items()) {
    if (std::ranges::find(groups, name) != std::end(groups)) {
      if (!value.is_object()) continue;
      for (const auto& [member, ignoredValue] : value.items()) {
        const std::string path = name + "." + member;
        if (!isKnownMember(path)) ignored.push_back({path, "unknown member: the agent ignores it", ""});
      }
    } else {
      // An unknown name at the top is reported once, without a look at what it contains.
      ignored.push_back({name, "unknown member: the agent ignores it", ""});
    }
  }
  // Goes by the key table and not by the document, since a missing member can only be noticed by
  // someone who expects it.
  for (const SettingKey& key : settingKeys) {
    const auto group = document.find(key.group);
    // The first loop has already reported such a group. Skipping it keeps the end iterator from
    // being dereferenced and leaves one problem instead of one per member.
    if (group == document.end() || !group->is_object()) continue;
    const auto member = group->find(key.member);
    if (member == group->end()) {
      fatal.push_back({key.path(), "missing", std::string(key.allowed)});
    } else {
      checkMemberShape(key, *member, fatal);
    }
  }
}

}  // namespace

std::vector<SettingsProblem> memberShapeProblems(const SettingKey& key, const Json& value) {
  std::vector<SettingsProblem> problems;
  checkMemberShape(key, value, problems);
  return problems;
}

SettingsProblem jsonSyntaxProblem(std::string_view text) { return syntaxProblem(text); }

// Depends on nothing but its arguments, so applyChanges can call it before and after its edits and
// compare the problems with ==.
std::vector<SettingsProblem> checkSettings(const QuillonSettings& settings, std::optional<std::int64_t> startupCapacity) {
  std::vector<SettingsProblem> problems;
  checkSchedule(settings.schedule, problems);
  checkPolicy(settings.snapshots, startupCapacity, problems);
  return problems;
}

SettingsReading readSettings(std::string_view text, std::optional<std::int64_t> startupCapacity) {
  SettingsReading reading;
  const auto document = parseJson(text);
  if (!document) {
    // parseJson's own error is not used: the text is parsed a second time by the probe, which
    // gives the line and column.
    reading.problems.push_back(syntaxProblem(text));
    return reading;
  }
  std::vector<SettingsProblem> fatal;
  std::vector<SettingsProblem> ignored;
  checkShape(*document, fatal, ignored);
  // The reader decides whether there are settings, not the walk: what the walk put in `fatal`
  // explains a refusal and is used only when the reader refuses.
  auto settings = QuillonSettings::fromJson(*document);
  if (!settings) {
    // The walk above names members by their paths; should the reader refuse
    // something it did not see, the reader's own words still say what.
    if (fatal.empty()) fatal.push_back({"", settings.error().description, ""});
    reading.problems = std::move(fatal);
  } else {
    reading.settings = std::move(*settings);
  }
  // Problems come in a fixed order: what stops the reading, then ignored members, then suspicious
  // values.
  reading.problems.insert(reading.problems.end(), ignored.begin(), ignored.end());
  if (reading.settings) {
    const auto suspicious = checkSettings(*reading.settings, startupCapacity);
    reading.problems.insert(reading.problems.end(), suspicious.begin(), suspicious.end());
  }
  return reading;
}

std::optional<SettingsReading> readSettingsFile(const std::filesystem::path& path,
                                               std::optional<std::int64_t> startupCapacity) {
  std::error_code error;
  // exists() returns false both for a file that isn't there and for a lookup that failed. Only the
  // first, with no error set, means absent; after a failed lookup, such as in a folder without
  // permission, readFile is left to say why.
  if (!std::filesystem::exists(path, error) && !error) return std::nullopt;
  const auto text = readFile(path, Store::readLimit);
  if (!text) return SettingsReading{std::nullopt, {{"", text.error().description, ""}}};
  return readSettings(*text, startupCapacity);
}

}  // namespace quillon
