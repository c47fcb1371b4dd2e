#include "snapshots/local_snapshot.h"

#include <unicode/locid.h>
#include <unicode/calendar.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "util/hash.h"
#include "util/utf8.h"

namespace quillon {

namespace {

constexpr std::string_view kShape = "dddd-dd-dd-dddddd";

bool hasStampShape(std::string_view text) {
  if (text.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != '-') return false;
  }
  return true;
}

// The stamp's digits from `from`, `count` of them; the shape is checked
// before, so each is 0-9.
int number(std::string_view stamp, std::size_t from, std::size_t count) {
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (stamp[i] - '0');
  return value;
}

// The fields go straight into a strict calendar, which rejects what is out
// of range (month 13, a wall time inside a daylight-saving gap) when the
// instant is computed. This reads exactly what a strict ICU date reader with
// the pattern "yyyy-MM-dd-HHmmss" reads, without building that reader's
// number parser, which costs more than the rest of a tick's own work.
//
// The system zone is asked afresh on every reading (TimeZone::createDefault
// would keep the zone of the first call for the life of the process), so a
// change of zone while a process runs applies to the next stamp read.
std::optional<Instant> readStamp(std::string_view stamp) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(
      icu::Calendar::createInstance(icu::TimeZone::detectHostTimeZone(), icu::Locale("en_US_POSIX"), status));
  if (U_FAILURE(status) || !calendar) return std::nullopt;
  calendar->setLenient(false);
  calendar->clear();
  calendar->set(UCAL_YEAR, number(stamp, 0, 4));
  calendar->set(UCAL_MONTH, number(stamp, 5, 2) - 1);
  calendar->set(UCAL_DATE, number(stamp, 8, 2));
  calendar->set(UCAL_HOUR_OF_DAY, number(stamp, 11, 2));
  calendar->set(UCAL_MINUTE, number(stamp, 13, 2));
  calendar->set(UCAL_SECOND, number(stamp, 15, 2));
  const UDate millis = calendar->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return Instant::fromUnixSeconds(millis / 1000.0);
}

bool isLineBreak(char32_t c) {
  return c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Tab and the space separators of Unicode (general category Zs).
bool isHorizontalSpace(char32_t c) {
  return c == U'\t' || c == U' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// A code point and its length; an ill-formed byte counts as one byte of
// content that is neither a break nor a space.
CodePoint codePointAt(std::string_view text, std::size_t pos) {
  if (const auto decoded = decodeUtf8(text.substr(pos))) return *decoded;
  return CodePoint{0xFFFD, 1};
}

std::string_view trimmed(std::string_view line) {
  std::size_t begin = line.size();
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < line.size();) {
    const CodePoint c = codePointAt(line, pos);
    if (!isHorizontalSpace(c.value)) {
      begin = std::min(begin, pos);
      end = pos + c.length;
    }
    pos += c.length;
  }
  return begin < end ? line.substr(begin, end - begin) : std::string_view();
}

}  // namespace

std::optional<LocalSnapshot> LocalSnapshot::fromStamp(std::string_view stamp) {
  if (!hasStampShape(stamp)) return std::nullopt;
  const auto date = readStamp(stamp);
  if (!date) return std::nullopt;
  return LocalSnapshot(std::string(stamp), *date);
}

std::string LocalSnapshot::name() const { return "com.apple.TimeMachine." + stamp_ + ".local"; }

std::vector<LocalSnapshot> parseSnapshotDates(std::string_view text) {
  std::vector<LocalSnapshot> snapshots;
  const auto take = [&](std::string_view line) {
    const std::string_view stamp = trimmed(line);
    if (stamp.empty()) return;
    if (auto snapshot = LocalSnapshot::fromStamp(stamp)) snapshots.push_back(std::move(*snapshot));
  };

  std::size_t lineStart = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const CodePoint c = codePointAt(text, pos);
    if (!isLineBreak(c.value)) {
      pos += c.length;
      continue;
    }
    take(text.substr(lineStart, pos - lineStart));
    pos += c.length;
    if (c.value == U'\r' && pos < text.size() && text[pos] == '\n') ++pos;
    lineStart = pos;
  }
  take(text.substr(lineStart));

  std::stable_sort(snapshots.begin(), snapshots.end(),
                   [](const LocalSnapshot& a, const LocalSnapshot& b) { return a.date() > b.date(); });
  return snapshots;
}

}  // namespace quillon

std::size_t std::hash<quillon::LocalSnapshot>::operator()(const quillon::LocalSnapshot& snapshot) const noexcept {
  std::size_t seed = 0;
  quillon::hashCombine(seed, snapshot.stamp());
  quillon::hashCombine(seed, snapshot.date().unixSeconds());
  return seed;
}
