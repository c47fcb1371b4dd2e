#include "util/duration_text.h"

#include <cstdint>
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
    text.remove_prefix(digits + 1);
  }
  if (total <= 0 || total > kLongestDuration) return std::nullopt;
  return total;
}

std::string durationText(double seconds) {
  const auto minutes = seconds > 0 ? static_cast<std::int64_t>(seconds / 60) : 0;
  const struct {
    std::int64_t count;
    const char* unit;
  } parts[] = {{minutes / 1440, "d"}, {minutes / 60 % 24, "h"}, {minutes % 60, "min"}};
  std::vector<std::string> shown;
  for (const auto& part : parts) {
    if (shown.empty() && part.count == 0) continue;
    if (part.count > 0) shown.push_back(std::to_string(part.count) + " " + part.unit);
    if (shown.size() == 2) break;
    // Once the largest unit is found, only the next one may follow it.
    if (!shown.empty() && part.count == 0) break;
  }
  if (shown.empty()) return "0 min";
  std::string text = shown.front();
  if (shown.size() > 1) {
    text += ' ';
    text += shown.back();
  }
  return text;
}

}  // namespace quillon
