#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/calendar.h"
#include "util/instant.h"

namespace quillon {

// One local Time Machine snapshot, known by the date stamp inside its name
// ("2023-05-29-101502") and the instant that stamp denotes in the time zone
// of the calendar it was read with (the tick's: the system's). Made only from
// a valid stamp.
class LocalSnapshot {
 public:
  // Absent unless the whole of `stamp` is "yyyy-MM-dd-HHmmss" (ASCII digits)
  // naming a real wall time of the calendar's zone: no surrounding text, no
  // month 13, no hour 24, no time skipped by a daylight-saving change.
  static std::optional<LocalSnapshot> fromStamp(std::string_view stamp, const Calendar& calendar);

  const std::string& stamp() const { return stamp_; }
  Instant date() const { return date_; }
  const std::string& id() const { return stamp_; }
  // "com.apple.TimeMachine.<stamp>.local", the name tmutil deletes by.
  std::string name() const;

  bool operator==(const LocalSnapshot&) const = default;

 private:
  LocalSnapshot(std::string stamp, Instant date) : stamp_(std::move(stamp)), date_(date) {}

  std::string stamp_;
  Instant date_;
};

}  // namespace quillon

template <>
struct std::hash<quillon::LocalSnapshot> {
  std::size_t operator()(const quillon::LocalSnapshot& snapshot) const noexcept;
};
