#pragma once

// libplist, through the project's seam over its versions, under the
// simulator's names.

#include "util/libplist.h"

namespace tmsim {

// Owns a libplist node tree; items handed to a dictionary or an array belong
// to it from then on.
using PlistNode = quillon::libplist::Owned;

inline plist_t dateNode(double unixSeconds) { return quillon::libplist::newDate(unixSeconds); }

// The seconds since 1970 of a date node.
inline double unixSecondsOf(plist_t date) {
  return quillon::libplist::kReferenceDateUnixSeconds + quillon::libplist::dateSeconds(date).value_or(0);
}

using quillon::libplist::toBinary;
using quillon::libplist::toXml;

}  // namespace tmsim
