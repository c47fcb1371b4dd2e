#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace quillon {

// The name of `names` nearest to `typed`, for a "did you mean" hint: the one
// fewest single-letter edits away (insert, delete, replace, or swap two
// neighbours; letters compared without case), provided that is at most a
// third of the typed length, and at least 1 and at most 3. Absent when no
// name is that near, and for a tie, where a hint would be a guess.
std::optional<std::string_view> nearestName(std::string_view typed, const std::vector<std::string_view>& names);

}  // namespace quillon
