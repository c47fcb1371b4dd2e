#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace quillon {

// The text of each case of an enumeration where it is stored or read: one
// table serves both directions, so a case cannot gain a text for writing
// and miss it for reading.
template <typename Enum, std::size_t N>
struct CaseNames {
  std::array<std::pair<Enum, std::string_view>, N> entries;

  constexpr std::string_view textOf(Enum value) const {
    for (const auto& [candidate, text] : entries) {
      if (candidate == value) return text;
    }
    return {};
  }
  // Exact, case-sensitive match; absent for any other text.
  constexpr std::optional<Enum> caseNamed(std::string_view text) const {
    for (const auto& [candidate, name] : entries) {
      if (name == text) return candidate;
    }
    return std::nullopt;
  }
  constexpr std::array<Enum, N> cases() const {
    std::array<Enum, N> all{};
    for (std::size_t i = 0; i < N; ++i) all[i] = entries[i].first;
    return all;
  }
};

}  // namespace quillon
