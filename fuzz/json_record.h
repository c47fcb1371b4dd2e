#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "util/json.h"

namespace quillon::fuzz {

// Whatever `Record::fromJson` accepts must write out in both layouts and read
// back as an equal record. `write` turns a record into its JSON value.
// Returns the value written, absent when the text was not accepted.
template <typename Record, typename Write>
std::optional<Json> checkRoundTrip(std::string_view text, Write write) {
  const auto value = parseJson(text);
  if (!value) return std::nullopt;
  const auto record = Record::fromJson(*value);
  if (!record) return std::nullopt;
  const Expected<Json> written = write(*record);
  FUZZ_CHECK(written.has_value());
  for (const std::string& encoded : {encodePretty(*written), encodeCompact(*written)}) {
    const auto reparsed = parseJson(encoded);
    FUZZ_CHECK(reparsed.has_value());
    const auto reread = Record::fromJson(*reparsed);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(*reread == *record);
  }
  return *written;
}

}  // namespace quillon::fuzz
