#include "store/activity_entry.h"

#include "util/hash.h"

namespace quillon {

std::string_view ActivityEntry::rawValue(Kind kind) {
  switch (kind) {
    case Kind::backup: return "backup";
    case Kind::cleanup: return "cleanup";
    case Kind::error: return "error";
  }
  return "error";
}

std::optional<ActivityEntry::Kind> ActivityEntry::kindFromRawValue(std::string_view text) {
  for (const Kind kind : allKinds) {
    if (rawValue(kind) == text) return kind;
  }
  return std::nullopt;
}

Expected<ActivityEntry> ActivityEntry::fromJson(const Json& value) {
  const auto idText = json::stringMember(value, "id");
  if (!idText) return std::unexpected(idText.error());
  const auto id = Uuid::parse(*idText);
  if (!id) return failure("The member \"id\" holds an invalid UUID");

  const auto date = json::dateMember(value, "date");
  if (!date) return std::unexpected(date.error());

  const auto kindText = json::stringMember(value, "kind");
  if (!kindText) return std::unexpected(kindText.error());
  const auto kind = kindFromRawValue(*kindText);
  if (!kind) return failure("Cannot initialize Kind from invalid String value " + *kindText);

  auto message = json::stringMember(value, "message");
  if (!message) return std::unexpected(message.error());

  return ActivityEntry(*id, *date, *kind, std::move(*message));
}

Expected<Json> toJson(const ActivityEntry& entry) {
  auto date = json::dateValue(entry.date);
  if (!date) return std::unexpected(date.error());
  return Json{{"id", entry.id.text()},
              {"date", std::move(*date)},
              {"kind", ActivityEntry::rawValue(entry.kind)},
              {"message", entry.message}};
}

}  // namespace quillon

std::size_t std::hash<quillon::ActivityEntry>::operator()(const quillon::ActivityEntry& entry) const noexcept {
  std::size_t seed = 0;
  quillon::hashCombine(seed, entry.id);
  quillon::hashCombine(seed, entry.date.unixSeconds());
  quillon::hashCombine(seed, quillon::ActivityEntry::rawValue(entry.kind));
  quillon::hashCombine(seed, entry.message);
  return seed;
}
