#include "plist_node.h"

#include <cmath>
#include <cstdint>

namespace tmsim {

plist_t dateNode(double unixSeconds) {
  const double sinceEpoch = unixSeconds - kPlistEpoch;
  const double whole = std::floor(sinceEpoch);
  return plist_new_date(static_cast<std::int32_t>(whole),
                        static_cast<std::int32_t>((sinceEpoch - whole) * 1e6));
}

double unixSecondsOf(plist_t date) {
  std::int32_t seconds = 0;
  std::int32_t microseconds = 0;
  plist_get_date_val(date, &seconds, &microseconds);
  return kPlistEpoch + seconds + microseconds / 1e6;
}

std::string toXml(plist_t root) {
  char* bytes = nullptr;
  std::uint32_t length = 0;
  plist_to_xml(root, &bytes, &length);
  std::string text(bytes, length);
  plist_to_xml_free(bytes);
  return text;
}

std::string toBinary(plist_t root) {
  char* bytes = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(root, &bytes, &length);
  std::string data(bytes, length);
  plist_to_bin_free(bytes);
  return data;
}

}  // namespace tmsim
