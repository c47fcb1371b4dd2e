#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/IOKitLib.h>
#include <IOKit/ps/IOPowerSources.h>


#include "system/system_sources.h"
#include "util/core_foundation_macos.h"

// The raw values, fetched from IOKit and the volume's resource values; what
// they mean is decided in system_state.cpp.

namespace quillon::SystemSources {
namespace {

// Holds one IOKit registry object and releases it on every path.
class RegistryObject {
 public:
  explicit RegistryObject(io_object_t object) : object_(object) {}
  ~RegistryObject() {
    if (object_ != IO_OBJECT_NULL) IOObjectRelease(object_);
  }
  RegistryObject(const RegistryObject&) = delete;
  RegistryObject& operator=(const RegistryObject&) = delete;

  io_object_t get() const { return object_; }
  explicit operator bool() const { return object_ != IO_OBJECT_NULL; }

 private:
  io_object_t object_;
};

IdleAnswer idleAnswer() {
  // IOServiceGetMatchingService consumes the matching dictionary, so it is
  // never released here. MACH_PORT_NULL is the default main port under both
  // of its names (kIOMainPortDefault from macOS 12, kIOMasterPortDefault
  // before).
  CFMutableDictionaryRef matching = IOServiceMatching("IOHIDSystem");
  if (matching == nullptr) return {IdleAnswer::Kind::noService};
  const RegistryObject service(IOServiceGetMatchingService(MACH_PORT_NULL, matching));
  if (!service) return {IdleAnswer::Kind::noService};
  const cf::Owned<CFTypeRef> property(
      IORegistryEntryCreateCFProperty(service.get(), CFSTR("HIDIdleTime"), kCFAllocatorDefault, 0));
  if (!property) return {IdleAnswer::Kind::noProperty};
  const auto nanoseconds = cf::integer(property.get());
  if (!nanoseconds) return {IdleAnswer::Kind::notANumber};
  return {IdleAnswer::Kind::nanoseconds, *nanoseconds};
}

}  // namespace

std::optional<std::string> providingPowerSourceType() {
  const cf::Owned<CFTypeRef> snapshot(IOPSCopyPowerSourcesInfo());
  if (!snapshot) return std::nullopt;
  // A constant string, borrowed: never released.
  return cf::text(IOPSGetProvidingPowerSourceType(snapshot.get()));
}

std::optional<double> idleNanoseconds() { return idleNanosecondsFrom(idleAnswer()); }

std::optional<VolumeFigures> startupVolumeFigures() {
  // A URL caches the resource values it has fetched: a fresh one for every
  // probe, so that each sees the volume as it is now.
  const cf::Owned<CFURLRef> root(
      CFURLCreateWithFileSystemPath(kCFAllocatorDefault, CFSTR("/"), kCFURLPOSIXPathStyle, true));
  if (!root) return std::nullopt;
  const void* keys[] = {kCFURLVolumeLocalizedNameKey, kCFURLVolumeTotalCapacityKey, kCFURLVolumeAvailableCapacityKey,
                        kCFURLVolumeAvailableCapacityForImportantUsageKey};
  const cf::Owned<CFArrayRef> keyList(CFArrayCreate(kCFAllocatorDefault, keys, 4, &kCFTypeArrayCallBacks));
  if (!keyList) return std::nullopt;
  const cf::Owned<CFDictionaryRef> values(CFURLCopyResourcePropertiesForKeys(root.get(), keyList.get(), nullptr));
  if (!values) return std::nullopt;
  // Values of the dictionary are borrowed from it; a missing key is a value
  // the volume does not give.
  const auto value = [&values](CFStringRef key) { return CFDictionaryGetValue(values.get(), key); };
  return VolumeFigures{
      .name = cf::text(value(kCFURLVolumeLocalizedNameKey)),
      .total = cf::integer(value(kCFURLVolumeTotalCapacityKey)),
      .available = cf::integer(value(kCFURLVolumeAvailableCapacityKey)),
      .availableForImportantUsage = cf::integer(value(kCFURLVolumeAvailableCapacityForImportantUsageKey)),
  };
}

}  // namespace quillon::SystemSources
