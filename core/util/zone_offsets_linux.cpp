// Named zones on Linux from the system's tz database, the files the C library
// reads for the system's own zone, so that a named zone and the system's
// agree on every offset. ICU carries a copy of its own, as old as the ICU
// release; it serves the renderings only.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "util/file_io.h"
#include "util/tzif.h"
#include "util/zone_offsets.h"

namespace quillon {

namespace {

// The largest zone file of the tz database is a few kilobytes.
constexpr std::size_t kZoneFileLimit = 1 << 20;
// Instants beyond some 30 million years, which no calendar reckons with,
// stay clear of overflow in the footer's rule.
constexpr std::int64_t kFarthestSecond = 1'000'000'000'000'000;

// The folder the C library reads zones from: TZDIR when set, as glibc
// reads it, else Debian's.
std::filesystem::path zoneFolder() {
  const char* folder = std::getenv("TZDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/usr/share/zoneinfo";
}

class TzifZoneOffsets final : public ZoneOffsets {
 public:
  TzifZoneOffsets(std::string id, std::shared_ptr<const ZoneHistory> history)
      : id_(std::move(id)), history_(std::move(history)) {}

  std::optional<std::int64_t> offset(std::int64_t unixSecond) const override {
    if (unixSecond < -kFarthestSecond || unixSecond > kFarthestSecond) return std::nullopt;
    return historyOffset(*history_, unixSecond);
  }
  std::string id() const override { return id_; }
  // The history never changes: copies share it.
  std::unique_ptr<ZoneOffsets> clone() const override { return std::make_unique<TzifZoneOffsets>(*this); }

 private:
  std::string id_;
  std::shared_ptr<const ZoneHistory> history_;
};

}  // namespace

Expected<std::unique_ptr<ZoneOffsets>> zoneDataOffsets(const std::string& name) {
  const std::filesystem::path path = zoneFolder() / name;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return failure("Unknown time zone " + name + ": no zone file " + path.string());
  }
  auto bytes = readFile(path, kZoneFileLimit);
  if (!bytes) return failure("Couldn't read the time zone " + name + ": " + bytes.error().description);
  auto history = readTzif(*bytes);
  if (!history) {
    return failure("Couldn't read the time zone " + name + " from " + path.string() + ": " +
                   history.error().description);
  }
  return std::make_unique<TzifZoneOffsets>(name, std::make_shared<const ZoneHistory>(std::move(*history)));
}

}  // namespace quillon
