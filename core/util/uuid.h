#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// A 128-bit UUID of RFC 4122.
class Uuid {
 public:
  // A fresh version 4 (random) UUID.
  static Uuid random();
  // The 36-character form, 8-4-4-4-12 hexadecimal digits in either case;
  // absent for anything else. Any version and variant is accepted.
  static std::optional<Uuid> parse(std::string_view text);

  // The 36-character form with upper-case digits.
  std::string text() const;
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

  bool operator==(const Uuid&) const = default;

 private:
  explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace quillon

template <>
struct std::hash<quillon::Uuid> {
  std::size_t operator()(const quillon::Uuid& uuid) const noexcept;
};
