/*
 * Reads typed durations into seconds and puts spans into words. A span takes two steps:
 * durationParts picks one or two units, and durationText turns that list into English, taking a
 * lone zero part to mean less than a minute.
 */
#include "util/duration_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

namespace quillon {

std::optional<double> parseDuration(std::string_view text) {
  if (text.empty()) return std::nullopt;
  double total = 0;
  while (!text.empty()) {
    std::size_t digits = 0;
    double number = 0;
    // Nine digits at most, so the number stays exact and the sum cannot
    // overflow before the limit below refuses it.
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
      if (digits == 9) return std::nullopt;
      number = number * 10 + (text[digits] - '0');
      ++digits;
    }
    // A missing number, as with a sign or a space here, and a number with no unit after it both
    // fail, so "30" is refused and text[digits] below stays in range.
    if (digits == 0 || digits == text.size()) return std::nullopt;
    switch (text[digits]) {
      case 'm':
        total += number * 60;
        break;
      case 'h':
        total += number * 3600;
        break;
      case 'd':
        total += number * 86400;
        break;
      default:
        return std::nullopt;
    }
    // Units may come in any order and repeat, since the terms are just added: "30m1h" gives 5400.
    text.remove_prefix(digits + 1);
  }
  if (total <= 0 || total > kLongestDuration) return std::nullopt;
  return total;
}

std::vector<DurationPart> durationParts(double seconds) {
  // Beyond some 290 million years the count would not fit; nothing shows so
  // long a span, and a garbled one is still no crash.
  const double wholeMinutes = seconds > 0 ? std::floor(std::min(seconds, 1e17) / 60) : 0;
  const auto minutes = static_cast<std::int64_t>(wholeMinutes);
  // 93900 seconds are 1565 minutes, which split into 1 day, 2 hours and 5 minutes; the loop keeps
  // the first two.
  const DurationPart all[] = {
      {minutes / 1440, TimeUnit::day}, {minutes / 60 % 24, TimeUnit::hour}, {minutes % 60, TimeUnit::minute}};
  std::vector<DurationPart> shown;
  for (std::size_t i = 0; i < std::size(all); ++i) {
    if (all[i].count == 0) continue;
    shown.push_back(all[i]);
    // Only the adjacent unit counts: 1 day, 0 hours and 5 minutes shows as 1 day alone.
    if (i + 1 < std::size(all) && all[i + 1].count > 0) shown.push_back(all[i + 1]);
    break;
  }
  if (shown.empty()) shown.push_back({0, TimeUnit::minute});
  return shown;
}

std::string durationText(const std::vector<DurationPart>& parts) {
  if (parts.empty() || (parts.size() == 1 && parts.front().count <= 0)) return "under a minute";
  std::string text;
  for (const DurationPart& part : parts) {
    if (!text.empty()) text += ' ';
    text += std::to_string(part.count);
    switch (part.unit) {
      case TimeUnit::day:
        text += " day";
        break;
      case TimeUnit::hour:
        text += " hour";
        break;
      case TimeUnit::minute:
        text += " minute";
        break;
    }
    if (part.count != 1) text += 's';
  }
  return text;
}

}  // namespace quillon
