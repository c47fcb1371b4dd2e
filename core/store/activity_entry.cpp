/*
 * Reads and writes an activity entry as a JSON object with an id, a date, a kind and a message,
 * and hashes it. Both directions return an error instead of a partial result.
 */
#include "store/activity_entry.h"

#include "util/hash.h"

namespace quillon {

namespace {

Expected<Uuid> readId(const Json& object) {
  const auto text = json::stringMember(object, "id");
  if (!text) return std::unexpected(text.error());
  const auto id = Uuid::parse(*text);
  if (!id) return failure("The member \"id\" holds an invalid UUID");
  return *id;
}

}  // namespace

Expected<ActivityEntry> ActivityEntry::fromJson(const Json& value) {
  // Starts empty and is dereferenced only after the error check, once the chain below has filled
  // it.
  std::optional<Uuid> id;
  Instant date;
  Kind kind = Kind::error;
  std::string message;
  std::optional<Error> error;
  using json::take;
  // The && chain reads the members in this order and stops at the first failure, whose error is
  // the one returned.
  take(readId(value), id, error) && take(json::dateMember(value, "date"), date, error) &&
      take(json::caseMember(value, "kind", kindNames, "Kind"), kind, error) &&
      take(json::stringMember(value, "message"), message, error);
  if (error) return std::unexpected(*error);
  return ActivityEntry(*id, date, kind, std::move(message));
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
  // The kind enters as its stored text, not as the enumerator's number.
  quillon::hashCombine(seed, quillon::ActivityEntry::rawValue(entry.kind));
  quillon::hashCombine(seed, entry.message);
  return seed;
}
