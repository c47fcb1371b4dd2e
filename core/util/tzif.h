#pragma once

// A zone's history as the tz database writes it: a TZif file (RFC 8536),
// read from its bytes alone, so that the reader holds on any platform and
// any file. The file itself is read at the edge (zone_offsets_linux.cpp).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace quillon {

// The rule of a POSIX TZ string ("CET-1CEST,M3.5.0,M10.5.0/3"), as a TZif
// file's footer states it for every instant after its last transition.
struct PosixZoneRule {
  // When daylight saving starts or ends: a day of the year, and a time of
  // that day on the clock then in force, in seconds (-167 to 167 hours).
  struct Change {
    enum class Kind { julianNoLeap, zeroBasedDay, monthWeekDay };
    Kind kind = Kind::monthWeekDay;
    int day = 0;    // Jn: 1-365 (29 February never counted); n: 0-365; Mm.w.d: d, 0 = Sunday
    int month = 0;  // Mm.w.d only: 1-12
    int week = 0;   // Mm.w.d only: 1-5, 5 being the last
    std::int64_t time = 2 * 3600;

    bool operator==(const Change&) const = default;
  };
  struct Daylight {
    std::int64_t offset;  // seconds east of UTC
    Change start;
    Change end;

    bool operator==(const Daylight&) const = default;
  };

  std::int64_t standardOffset = 0;  // seconds east of UTC
  std::optional<Daylight> daylight;

  bool operator==(const PosixZoneRule&) const = default;
};

// Reads a POSIX TZ string of the form TZif footers use (RFC 8536, 3.3): a
// standard name and offset, then optionally a daylight name, offset and the
// two changes. Absent for anything else, and for a daylight name without
// its changes, which the tz database never writes.
std::optional<PosixZoneRule> readPosixZoneRule(std::string_view text);

// The offset `rule` puts in force at `unixSecond`.
std::int64_t ruleOffset(const PosixZoneRule& rule, std::int64_t unixSecond);

// What a TZif file says of its zone's offsets from UTC.
struct ZoneHistory {
  // Seconds east of UTC before the first transition.
  std::int64_t initialOffset = 0;
  // Each transition's instant (ascending) and the offset from then on.
  struct Transition {
    std::int64_t at;
    std::int64_t offset;

    bool operator==(const Transition&) const = default;
  };
  std::vector<Transition> transitions;
  // The footer's rule for instants after the last transition; absent (a
  // version 1 file, an empty footer), the last offset holds.
  std::optional<PosixZoneRule> after;

  bool operator==(const ZoneHistory&) const = default;
};

// The history in `bytes`, a TZif file of version 1 to 4: the 64-bit data
// and the footer from version 2 on, the 32-bit data of version 1. Fails,
// saying why, for bytes that are not a well-formed TZif file (another magic,
// counts that do not fit, a transition out of order or of no type, a footer
// that is not a TZ string), and for a file that counts leap seconds (the
// tz database's "right/" zones): their instants are not the POSIX seconds
// that Quillon's clock counts. Every offset is under a day either way.
Expected<ZoneHistory> readTzif(std::string_view bytes);

// The offset in force at `unixSecond`.
std::int64_t historyOffset(const ZoneHistory& history, std::int64_t unixSecond);

}  // namespace quillon
