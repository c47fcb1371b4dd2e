#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace quillon {

// A backup destination as "tmutil destinationinfo" reports it. Its identity
// is `id`; two destinations may share a name.
struct Destination {
  std::string id;
  std::string name;
  std::string kind;                       // "Local" is the only kind interpreted
  std::optional<std::string> mountPoint;  // absent when not mounted or not reported

  // Whether a backup can go there now: a "Local" disk only while mounted;
  // any other kind always.
  bool isReady() const { return kind != "Local" || mountPoint.has_value(); }

  bool operator==(const Destination&) const = default;
};

// Reads the property list that "tmutil destinationinfo -X" prints, one
// destination per element in order. Fails only when the bytes are not a
// property list or its top level is not a dictionary.
Expected<std::vector<Destination>> parseDestinations(std::string_view data);

}  // namespace quillon
