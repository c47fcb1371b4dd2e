/*
 * Reads and writes a pause as a JSON object, stopping at the first date that fails. Without an
 * end, no "until" is written, and reading that object back gives a pause that again has no end.
 */
#include "store/backup_pause.h"

namespace quillon {

Expected<BackupPause> BackupPause::fromJson(const Json& value) {
  if (!value.is_object()) return std::unexpected(json::typeMismatch("pause", "an object"));
  BackupPause pause;
  std::optional<Error> error;
  using json::take;
  // The && keeps a failed "since" from being followed by a read of "until", so the first error is
  // the one returned.
  take(json::dateMember(value, "since"), pause.since, error) &&
      take(json::optionalDateMember(value, "until"), pause.until, error);
  if (error) return std::unexpected(*error);
  return pause;
}

Expected<Json> toJson(const BackupPause& pause) {
  Json object = Json::object();
  auto since = json::dateValue(pause.since);
  if (!since) return std::unexpected(since.error());
  object["since"] = std::move(*since);
  if (pause.until) {
    auto until = json::dateValue(*pause.until);
    if (!until) return std::unexpected(until.error());
    object["until"] = std::move(*until);
  }
  return object;
}

}  // namespace quillon
