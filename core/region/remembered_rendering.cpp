#include "region/remembered_rendering.h"

#include <sys/stat.h>

#include <optional>
#include <string_view>

#include "util/atomic_file.h"
#include "util/file_io.h"
#include "util/json.h"
#include "util/utf8.h"

namespace quillon {

namespace {

// A record holds one key and one short text; anything larger is not one.
constexpr std::size_t kMaxRecordBytes = 4096;
// A date and a time as the formatters write them take a few dozen bytes.
constexpr std::size_t kMaxTextBytes = 256;

// Whether a formatter could have written `text`: the record's file is
// anyone's to edit, and its text goes straight to a terminal and the log, so
// a line break, a control character (C0, DEL, C1) or a character that turns
// the direction of what follows (embeddings, overrides, isolates) rules it
// out. The formatters' own marks of direction (U+200E, U+200F, U+061C) and
// their spaces (U+202F) stay.
bool couldBeRendering(std::string_view text) {
  if (text.empty() || text.size() > kMaxTextBytes) return false;
  while (!text.empty()) {
    const auto point = decodeUtf8(text);
    if (!point) return false;
    const char32_t c = point->value;
    const bool formattersMark = c == 0x200E || c == 0x200F || c == 0x061C;
    if (isControlCharacter(c) && !formattersMark) return false;
    text.remove_prefix(point->length);
  }
  return true;
}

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
  if (error || storedKey != key || !couldBeRendering(text)) return std::nullopt;
  return text;
}

// Makes the record's folder and any missing folder above it, private to the
// user as a cache folder should be (the XDG rules ask 0700 of the folders
// they name); one that exists is left as it is. Best effort: the write tells.
void makeFolder(const std::filesystem::path& folder) {
  std::filesystem::path made;
  for (const auto& part : folder) {
    made /= part;
    (void)::mkdir(made.c_str(), 0700);
  }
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
    makeFolder(file.parent_path());
    (void)writeFileAtomically(file, encodeCompact(Json{{"key", *key}, {"text", text}}));
  }
  return text;
}

}  // namespace quillon
