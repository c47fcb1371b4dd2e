#pragma once

#include <plist/plist.h>

#include <memory>
#include <string>

namespace tmsim {

// Owns a libplist node tree; items handed to a dictionary or an array belong
// to it from then on (release() them into it).
struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistNode = std::unique_ptr<void, PlistFree>;

// Property-list dates count from 2001-01-01T00:00:00Z.
inline constexpr double kPlistEpoch = 978307200;

plist_t dateNode(double unixSeconds);
double unixSecondsOf(plist_t date);

std::string toXml(plist_t root);
std::string toBinary(plist_t root);

}  // namespace tmsim
