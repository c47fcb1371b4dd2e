/*
 * Converts between Unix times and libplist date nodes, and serializes a node tree as XML or binary
 * through one helper that copies libplist's buffer into a string before releasing it.
 */
#include "plist_node.h"

#include <cmath>
#include <cstdint>

namespace tmsim {

plist_t dateNode(double unixSeconds) {
  const double sinceEpoch = unixSeconds - kPlistEpoch;
  // Flooring instead of truncating keeps the microsecond part non-negative before the epoch: -0.25
  // becomes -1 second plus 750000 microseconds.
  const double whole = std::floor(sinceEpoch);
  return plist_new_date(static_cast<std::int32_t>(whole), static_cast<std::int32_t>((sinceEpoch - whole) * 1e6));
}

double unixSecondsOf(plist_t date) {
  std::int32_t seconds = 0;
  std::int32_t microseconds = 0;
  plist_get_date_val(date, &seconds, &microseconds);
  return kPlistEpoch + seconds + microseconds / 1e6;
}

namespace {

// libplist hands back a malloc'd buffer that only its own matching function frees.
std::string serialized(plist_t root, void (*write)(plist_t, char**, std::uint32_t*), void (*release)(char*)) {
  char* bytes = nullptr;
  std::uint32_t length = 0;
  write(root, &bytes, &length);
  std::string data(bytes, length);
  release(bytes);
  return data;
}

}  // namespace

std::string toXml(plist_t root) { return serialized(root, plist_to_xml, plist_to_xml_free); }

std::string toBinary(plist_t root) { return serialized(root, plist_to_bin, plist_to_bin_free); }

}  // namespace tmsim
