#pragma once

// Ownership and reading of Core Foundation values, for the macOS halves of
// the platform seams only.

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillon::cf {

// Holds one reference obtained under the Create rule (a Create or Copy
// function) and releases it when it goes, on every path. Values obtained
// under the Get rule are borrowed and never go in here.
template <typename T>
class Owned {
 public:
  explicit Owned(T object) : object_(object) {}
  ~Owned() {
    if (object_ != nullptr) CFRelease(object_);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Owned(Owned&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Owned& operator=(Owned&&) = delete;

  T get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T object_;
};

// `text` (UTF-8) as a CFString; empty when the bytes are not UTF-8.
inline Owned<CFStringRef> string(std::string_view text) {
  return Owned<CFStringRef>(CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text.data()),
                                                    static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false));
}

// The UTF-8 text of a CFString; absent for nothing, another type, or a
// string that does not convert.
inline std::optional<std::string> text(CFTypeRef value) {
  if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) return std::nullopt;
  const auto string = static_cast<CFStringRef>(value);
  const CFIndex capacity = CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8);
  if (capacity == kCFNotFound || capacity < 0) return std::nullopt;
  std::string buffer(static_cast<std::size_t>(capacity) + 1, '\0');
  if (!CFStringGetCString(string, buffer.data(), capacity + 1, kCFStringEncodingUTF8)) return std::nullopt;
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

// A CFNumber as a signed 64-bit integer; absent for nothing, another type,
// or a number that does not convert without loss.
inline std::optional<std::int64_t> integer(CFTypeRef value) {
  if (value == nullptr || CFGetTypeID(value) != CFNumberGetTypeID()) return std::nullopt;
  std::int64_t result = 0;
  if (!CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &result)) return std::nullopt;
  return result;
}

// A preference switch: a CFBoolean, or a CFNumber where 0 is off; absent
// for nothing or another type.
inline std::optional<bool> flag(CFTypeRef value) {
  if (value == nullptr) return std::nullopt;
  if (CFGetTypeID(value) == CFBooleanGetTypeID()) return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) != 0;
  if (const auto number = integer(value)) return *number != 0;
  return std::nullopt;
}

}  // namespace quillon::cf
