#pragma once

#include <expected>
#include <optional>
#include <string>

namespace quillon {

// The failure of an operation on the outside world. `description` is the
// text that the user reads, so it says what was done to what and why it
// failed ("Couldn't read /path/x: Permission denied").
// `kind` tells a program apart what a person needs to do something different
// about, where the words alone would have to be matched: a program that could
// not be started, or one that was ended for taking too long or by a signal.
struct Error {
  enum class Kind { other, notLaunched, timedOut, signaled };

  std::string description;
  Kind kind = Kind::other;

  bool operator==(const Error&) const = default;
};

template <typename T>
using Expected = std::expected<T, Error>;

inline std::unexpected<Error> failure(std::string description, Error::Kind kind = Error::Kind::other) {
  return std::unexpected<Error>(Error{std::move(description), kind});
}

// The value of a result whose failure the caller treats as "absent".
template <typename T>
std::optional<T> valueOrNothing(Expected<T>&& result) {
  if (!result) return std::nullopt;
  return std::move(*result);
}

}  // namespace quillon
