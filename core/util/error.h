#pragma once

#include <expected>
#include <optional>
#include <string>

namespace quillon {

// The failure of an operation on the outside world. `description` is the
// text that the user reads, so it says what was done to what and why it
// failed ("Couldn't read /path/x: Permission denied").
struct Error {
  std::string description;

  bool operator==(const Error&) const = default;
};

template <typename T>
using Expected = std::expected<T, Error>;

inline std::unexpected<Error> failure(std::string description) {
  return std::unexpected<Error>(Error{std::move(description)});
}

// The value of a result whose failure the caller treats as "absent".
template <typename T>
std::optional<T> valueOrNothing(Expected<T>&& result) {
  if (!result) return std::nullopt;
  return std::move(*result);
}

}  // namespace quillon
