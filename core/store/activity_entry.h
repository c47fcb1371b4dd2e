#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/case_names.h"
#include "util/error.h"
#include "util/instant.h"
#include "util/json.h"
#include "util/uuid.h"

namespace quillon {

// One event of the activity log ("activity.jsonl").
class ActivityEntry {
 public:
  enum class Kind { backup, cleanup, error };
  // "backup", "cleanup", "error": the stored form.
  static constexpr CaseNames<Kind, 3> kindNames{
      {{{Kind::backup, "backup"}, {Kind::cleanup, "cleanup"}, {Kind::error, "error"}}}};
  static constexpr std::array<Kind, 3> allKinds = kindNames.cases();
  static std::string_view rawValue(Kind kind) { return kindNames.textOf(kind); }
  // Exact, case-sensitive match of one of the three texts.
  static std::optional<Kind> kindFromRawValue(std::string_view text) { return kindNames.caseNamed(text); }

  // A new entry with a fresh random id.
  ActivityEntry(Instant at, Kind what, std::string text) : ActivityEntry(Uuid::random(), at, what, std::move(text)) {}

  Uuid id;
  Instant date;
  Kind kind;
  std::string message;

  bool operator==(const ActivityEntry&) const = default;

  // All four members are required; the id is read in either case.
  static Expected<ActivityEntry> fromJson(const Json& value);

 private:
  ActivityEntry(Uuid identity, Instant at, Kind what, std::string text)
      : id(identity), date(at), kind(what), message(std::move(text)) {}
};

// Fails only for a date that the date form cannot hold.
Expected<Json> toJson(const ActivityEntry& entry);

}  // namespace quillon

template <>
struct std::hash<quillon::ActivityEntry::Kind> {
  std::size_t operator()(quillon::ActivityEntry::Kind kind) const noexcept {
    return std::hash<std::string_view>()(quillon::ActivityEntry::rawValue(kind));
  }
};

template <>
struct std::hash<quillon::ActivityEntry> {
  std::size_t operator()(const quillon::ActivityEntry& entry) const noexcept;
};
