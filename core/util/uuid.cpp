#include "util/uuid.h"

#include <unistd.h>  // getentropy on Linux
#ifdef __APPLE__
#include <sys/random.h>  // getentropy on macOS
#endif

#include <random>

#include "util/hash.h"

namespace quillon {

namespace {

// Positions of the hyphens in the 36-character form.
bool isHyphenPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

std::optional<std::uint8_t> hexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

}  // namespace

Uuid Uuid::random() {
  // Sixteen bytes straight from the system's entropy source: one call, where
  // seeding a generator first would cost more than the entries it numbers
  // (the agent writes one or two per start).
  std::array<std::uint8_t, 16> bytes{};
  if (::getentropy(bytes.data(), bytes.size()) != 0) {
    std::random_device device;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
      std::uint32_t word = device();
      for (std::size_t j = 0; j < 4; ++j, word >>= 8) bytes[i + j] = static_cast<std::uint8_t>(word);
    }
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::array<std::uint8_t, 16> bytes{};
  std::size_t nibble = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isHyphenPosition(i)) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    const auto digit = hexDigit(text[i]);
    if (!digit) return std::nullopt;
    bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] | (nibble % 2 == 0 ? *digit << 4 : *digit));
    ++nibble;
  }
  return Uuid(bytes);
}

std::string Uuid::text() const {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += hex[bytes_[i] >> 4];
    text += hex[bytes_[i] & 0x0F];
  }
  return text;
}

}  // namespace quillon

std::size_t std::hash<quillon::Uuid>::operator()(const quillon::Uuid& uuid) const noexcept {
  std::size_t seed = 0;
  for (const std::uint8_t byte : uuid.bytes()) quillon::hashCombine(seed, byte);
  return seed;
}
