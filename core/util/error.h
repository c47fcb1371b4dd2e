#pragma once

#include <expected>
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

}  // namespace quillon
