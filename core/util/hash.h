#pragma once

#include <cstddef>
#include <functional>

namespace quillon {

// Feeds `value`'s hash into `seed`, in order, so that (a, b) and (b, a) hash
// differently (the mixing step of Boost's hash_combine).
template <typename T>
void hashCombine(std::size_t& seed, const T& value) {
  seed ^= std::hash<T>()(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace quillon
