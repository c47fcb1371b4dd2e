/*
 * Applies changes typed as KEY=VALUE to settings, and writes values back in the same notation. A
 * key leads through the key table to a SettingField, whose pointers lead into one settings object:
 * assign writes through the pointer that is set, settingText reads through it. applyChanges edits
 * its own copy, checks the result as a whole and traces each problem back to the change that
 * caused it; a single refusal discards the copy. The readers and settingText must stay in step,
 * since what one writes the other has to read.
 */
#include "store/settings_edit.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "store/settings_check.h"
#include "util/civil_date.h"
#include "util/nearest_name.h"
#include "util/unicode_text.h"

namespace quillon {

namespace {

// White space alone gives no items, but an empty place between or after commas is kept as an empty
// item: "1, 2," gives "1", "2" and "". The item readers refuse an empty text, so a stray comma
// refuses the whole list. The results are views into `list` and live no longer than its text.
std::vector<std::string_view> items(std::string_view list) {
  std::vector<std::string_view> result;
  if (trimWhiteSpace(list).empty()) return result;
  for (;;) {
    const auto comma = list.find(',');
    // At the last item `comma` is npos, and substr then takes all that is left.
    result.push_back(trimWhiteSpace(list.substr(0, comma)));
    if (comma == std::string_view::npos) return result;
    list.remove_prefix(comma + 1);
  }
}

// The whole text must be the number. "5x", " 5", "+5" and anything beyond 64 bits give none, since
// from_chars skips no white space, takes no plus sign and reports overflow; "-3" reads.
std::optional<std::int64_t> integerText(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<bool> flagText(std::string_view text) {
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

bool isDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "7:05" or "07:05"; the ranges are left to checkSettings, which names them.
std::optional<TimeOfDay> timeText(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto hour = text.substr(0, colon);
  const auto minute = text.substr(colon + 1);
  // The hour has one or two digits, the minute exactly two, so "7:5" is refused while "99:99"
  // reads. Testing for digits also keeps out signs and a second colon, as in "7:05:00".
  if (!isDigits(hour) || hour.size() > 2 || !isDigits(minute) || minute.size() != 2) return std::nullopt;
  // At most two digits can't fail to read, so both results can be dereferenced untested.
  return TimeOfDay{*integerText(hour), *integerText(minute)};
}

std::optional<std::int64_t> weekdayText(std::string_view text) {
  // Numbers come first and leave without a range test: "9" reads as 9, and checkSettings then says
  // which days exist.
  if (const auto number = integerText(text)) return number;
  // Folds ASCII letters only, so the result doesn't depend on the locale.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  const auto found =
      std::find_if(kWeekdayAbbreviations.begin(), kWeekdayAbbreviations.end(), [&](std::string_view name) {
        // The sizes are compared first because std::equal is given no end for the second text and
        // would read past a shorter one.
        return name.size() == text.size() &&
               std::equal(name.begin(), name.end(), text.begin(), [&](char a, char b) { return lower(a) == lower(b); });
      });
  if (found == kWeekdayAbbreviations.end()) return std::nullopt;
  // The table starts with Sunday and days count from 1, so "mon" is found at index 1 and becomes
  // 2.
  return static_cast<std::int64_t>(found - kWeekdayAbbreviations.begin()) + 1;
}

// One item that doesn't read refuses the whole list. An empty text gives an empty list and not a
// refusal, so a list can be cleared.
template <typename Item, typename Read>
std::optional<std::vector<Item>> listText(std::string_view text, Read read) {
  std::vector<Item> result;
  for (const std::string_view item : items(text)) {
    auto value = read(item);
    if (!value) return std::nullopt;
    result.push_back(*value);
  }
  return result;
}

// The field `key` names; none for an unknown key.
SettingField field(QuillonSettings& settings, std::string_view key) {
  const SettingKey* known = settingKeyNamed(key);
  // An unknown key gives a field with no pointer set, which assign answers with false and
  // settingText with an empty text.
  return known != nullptr ? known->field(settings) : SettingField{};
}

// Stores the typed value in the key's field; false when it does not read.
bool assign(QuillonSettings& settings, std::string_view key, std::string_view text) {
  // Each branch writes only after the text has been read, so a refused value leaves the field as
  // it was. applyChanges relies on that.
  const SettingField target = field(settings, key);
  if (target.flag) {
    const auto value = flagText(text);
    if (value) *target.flag = *value;
    return value.has_value();
  }
  if (target.integer) {
    const auto value = integerText(text);
    if (value) *target.integer = *value;
    return value.has_value();
  }
  if (target.mode) {
    const auto value = BackupSchedule::modeFromRawValue(text);
    if (value) *target.mode = *value;
    return value.has_value();
  }
  if (target.time) {
    const auto value = timeText(text);
    if (value) *target.time = *value;
    return value.has_value();
  }
  if (target.times) {
    const auto value = listText<TimeOfDay>(text, timeText);
    if (value) *target.times = *value;
    return value.has_value();
  }
  if (target.weekdays) {
    const auto value = listText<std::int64_t>(text, weekdayText);
    // The set sorts the days and drops repeats: "fri,mon,fri" is stored as 2 and 6.
    if (value) *target.weekdays = std::set<std::int64_t>(value->begin(), value->end());
    return value.has_value();
  }
  return false;
}

// A shared prefix isn't enough: the next character must open a member or an index, so
// "schedule.times" covers "schedule.times[1].hour" but no longer name that merely begins alike.
// That character exists, because `where` starts with the key and differs from it.
bool isUnder(std::string_view where, std::string_view key) {
  return where == key || (where.starts_with(key) && (where[key.size()] == '.' || where[key.size()] == '['));
}

std::string withAllowed(std::string text, std::string_view allowed) {
  if (!allowed.empty()) text += " (allowed: " + std::string(allowed) + ")";
  return text;
}

}  // namespace

std::optional<SettingChange> settingChange(std::string_view argument) {
  const auto equals = argument.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  // Neither side is trimmed, and a further "=" belongs to the value. Nothing after the "=" gives
  // an empty value, which clears a list.
  return SettingChange{std::string(argument.substr(0, equals)), std::string(argument.substr(equals + 1))};
}

Expected<QuillonSettings> applyChanges(QuillonSettings settings, const std::vector<SettingChange>& changes,
                                       std::optional<std::int64_t> startupCapacity) {
  // Must be taken before the first assign: it tells problems that were there already from those
  // that the changes bring.
  const std::vector<SettingsProblem> before = checkSettings(settings, startupCapacity);
  std::vector<std::string> refusals;
  std::set<std::string> seen;
  std::set<std::string> unread;
  for (const SettingChange& change : changes) {
    const std::string given = change.key + "=" + change.value;
    const SettingKey* key = settingKeyNamed(change.key);
    if (!key) {
      std::string refusal = given + ": there is no setting " + change.key;
      std::vector<std::string> paths;
      for (const SettingKey& known : settingKeys) paths.push_back(known.path());
      // These are views into `paths`, which must stay alive and unchanged while they are used.
      const std::vector<std::string_view> names(paths.begin(), paths.end());
      if (const auto nearest = nearestName(change.key, names))
        refusal += " (did you mean " + std::string(*nearest) + "?)";
      refusals.push_back(std::move(refusal));
    } else if (!seen.insert(change.key).second) {
      refusals.push_back(given + ": " + change.key + " is given more than once");
    } else if (!assign(settings, change.key, change.value)) {
      // The field still holds its old value, so a problem found there later says nothing about
      // what was typed.
      unread.insert(change.key);
      refusals.push_back(
          withAllowed(given + ": \"" + change.value + "\" doesn't read as a value of " + change.key, key->allowed));
    }
  }
  // Runs even after refusals, so that one attempt lists everything that is wrong.
  for (const SettingsProblem& problem : checkSettings(settings, startupCapacity)) {
    // A problem under a changed key is refused even if the settings held it before: a person who
    // types the value again is told about it.
    const auto cause = std::find_if(changes.begin(), changes.end(),
                                    [&](const SettingChange& change) { return isUnder(problem.where, change.key); });
    if (cause != changes.end()) {
      if (unread.contains(cause->key)) continue;
      // The path is repeated only when it says more than the key. "schedule.times=25:00" is
      // refused with "schedule.times[0].hour: 25 is an hour no clock shows".
      const std::string where = problem.where == cause->key ? "" : problem.where + ": ";
      // A change can cause a problem under another key: switching the mode to calendar makes
      // missing times a problem. One that was there before in the same words is passed over.
      refusals.push_back(withAllowed(cause->key + "=" + cause->value + ": " + where + problem.what, problem.allowed));
    } else if (std::find(before.begin(), before.end(), problem) == before.end()) {
      refusals.push_back(withAllowed(problem.where + ": " + problem.what, problem.allowed));
    }
  }
  if (refusals.empty()) return settings;
  std::string description = refusals.front();
  for (std::size_t i = 1; i < refusals.size(); ++i) description += "\n" + refusals[i];
  return failure(std::move(description));
}

std::string settingText(const QuillonSettings& settings, std::string_view key) {
  // field() needs settings it may change, so it gets a copy. The pointers in `source` lead into
  // that copy, which lives until the return.
  QuillonSettings copy = settings;
  const SettingField source = field(copy, key);
  // Pads 7 to "07", since timeText insists on two digits for the minute.
  const auto twoDigits = [](std::int64_t number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 2) digits.insert(digits.begin(), '0');
    return digits;
  };
  const auto time = [&](const TimeOfDay& value) { return twoDigits(value.hour) + ":" + twoDigits(value.minute); };
  std::string text;
  if (source.flag) text = *source.flag ? "true" : "false";
  if (source.integer) text = std::to_string(*source.integer);
  if (source.mode) text = BackupSchedule::rawValue(*source.mode);
  if (source.time) text = time(*source.time);
  // A list is appended item by item: GCC 12 misreads `"," + text` as an
  // overlapping copy at -O3.
  const auto add = [&text](const std::string& item) {
    if (!text.empty()) text += ',';
    text += item;
  };
  if (source.times) {
    for (const TimeOfDay& value : *source.times) add(time(value));
  }
  // Weekdays by name, as people write them and as `set` reads them again.
  if (source.weekdays) {
    for (const std::int64_t day : *source.weekdays) {
      // A day outside 1 to 7 has no name and would index outside the table. It is written as a
      // number, which weekdayText reads back.
      add(day >= 1 && day <= 7 ? std::string(kWeekdayAbbreviations[static_cast<std::size_t>(day - 1)])
                               : std::to_string(day));
    }
  }
  return text;
}

}  // namespace quillon
