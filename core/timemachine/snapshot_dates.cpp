/*
 * Cuts the text into lines at Unicode line breaks, tries each one as a stamp and sorts what
 * parses. Lines that end in a break and the unterminated last one go through the same filter, so a
 * bad line costs only itself.
 */
#include "timemachine/snapshot_dates.h"

#include <algorithm>

#include "util/unicode_text.h"
#include "util/utf8.h"

namespace quillon {

namespace {

bool isLineBreak(char32_t c) {
  return c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// A code point and its length; an ill-formed byte counts as one byte of
// content that is neither a break nor a space.
CodePoint codePointAt(std::string_view text, std::size_t pos) {
  if (const auto decoded = decodeUtf8(text.substr(pos))) return *decoded;
  return CodePoint{0xFFFD, 1};
}

}  // namespace

std::vector<LocalSnapshot> parseSnapshotDates(std::string_view text, const Calendar& calendar) {
  std::vector<LocalSnapshot> snapshots;
  const auto take = [&](std::string_view line) {
    const std::string_view stamp = trimWhiteSpace(line);
    if (stamp.empty()) return;
    if (auto snapshot = LocalSnapshot::fromStamp(stamp, calendar)) snapshots.push_back(std::move(*snapshot));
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
    // CR LF is one break: in "a\r\nb" the CR at 1 moves pos to 2, the LF is stepped over and the
    // next line starts at 3.
    if (c.value == U'\r' && pos < text.size() && text[pos] == '\n') ++pos;
    lineStart = pos;
  }
  // After a final break lineStart equals text.size(), which substr accepts, and take drops the
  // empty line.
  take(text.substr(lineStart));

  std::stable_sort(snapshots.begin(), snapshots.end(),
                   [](const LocalSnapshot& a, const LocalSnapshot& b) { return a.date() > b.date(); });
  return snapshots;
}

}  // namespace quillon
