#pragma once

#include <string>

#include "util/error.h"

namespace quillon {

// A failure that Time Machine control words itself (a tool that failed, or
// output of the wrong shape), as opposed to one the platform reports. Its
// description text is `message` exactly.
struct TimeMachineError {
  std::string message;

  const std::string& errorDescription() const { return message; }
  bool operator==(const TimeMachineError&) const = default;
};

inline std::unexpected<Error> failure(const TimeMachineError& error) {
  return failure(error.errorDescription());
}

}  // namespace quillon
