#include "region/remembered_rendering.h"

#include <optional>

#include "util/atomic_file.h"
#include "util/file_io.h"
#include "util/json.h"

namespace quillon {

namespace {

// A record holds one key and one short text; anything larger is not one.
constexpr std::size_t kMaxRecordBytes = 4096;

// The remembered text, when `file` holds one under `key`.
std::optional<std::string> recalled(const std::filesystem::path& file, const std::string& key) {
  const auto bytes = readFile(file, kMaxRecordBytes);
  if (!bytes) return std::nullopt;
  const auto record = parseJson(*bytes);
  if (!record || !record->is_object()) return std::nullopt;
  std::string storedKey;
  std::string text;
  std::optional<Error> error;
  json::take(json::stringMember(*record, "key"), storedKey, error) &&
      json::take(json::stringMember(*record, "text"), text, error);
  if (error || storedKey != key || text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::string rememberedShortDateTime(const Renderings& renderings, Instant at, const std::filesystem::path& file,
                                    Remembering remembering) {
  const auto key = renderings.dateTimeKey(at);
  if (!key) return renderings.shortDateTime(at);
  if (auto text = recalled(file, *key)) return std::move(*text);
  std::string text = renderings.shortDateTime(at);
  if (remembering == Remembering::readAndWrite && !text.empty() && renderings.hasPlatformFormats()) {
    // Best effort: without the record the next run renders again.
    (void)writeFileAtomically(file, encodeCompact(Json{{"key", *key}, {"text", text}}));
  }
  return text;
}

}  // namespace quillon
