// Test fixture: the Core Foundation declarations Quillon's macOS sources use,
// as Apple's headers declare them: the enumerations as CF_ENUM types of
// their documented width (so that a bare integer where the Mac wants an
// enumeration fails here too), option sets as CF_OPTIONS, and the
// nullability and ownership markings where Apple's headers have them (most
// Core Foundation headers carry none: only CFPreferences is audited).
#pragma once
#pragma clang system_header

#include <stdint.h>

// CFAvailability.h and CFBase.h: how the enumerations, options and markings
// are spelt for C++ and Objective-C++ with clang.
#define __CF_ENUM_ATTRIBUTES __attribute__((enum_extensibility(open)))
#define __CF_OPTIONS_ATTRIBUTES __attribute__((flag_enum, enum_extensibility(open)))
#define __CF_ENUM_GET_MACRO(_1, _2, NAME, ...) NAME
#define __CF_NAMED_ENUM(_type, _name)      \
  int __CF_ENUM_##_name;                   \
  enum __CF_ENUM_ATTRIBUTES _name : _type; \
  typedef enum _name _name;                \
  enum _name : _type
#define __CF_ANON_ENUM(_type) enum __CF_ENUM_ATTRIBUTES : _type
#define CF_ENUM(...) __CF_ENUM_GET_MACRO(__VA_ARGS__, __CF_NAMED_ENUM, __CF_ANON_ENUM, )(__VA_ARGS__)
// In C++ an option set stays its integer type, so that options combine.
#define CF_OPTIONS(_type, _name) \
  _type _name;                   \
  enum __CF_OPTIONS_ATTRIBUTES : _type
#define CF_ASSUME_NONNULL_BEGIN _Pragma("clang assume_nonnull begin")
#define CF_ASSUME_NONNULL_END _Pragma("clang assume_nonnull end")
#define CF_IMPLICIT_BRIDGING_ENABLED _Pragma("clang arc_cf_code_audited begin")
#define CF_IMPLICIT_BRIDGING_DISABLED _Pragma("clang arc_cf_code_audited end")
#define CF_RETURNS_RETAINED __attribute__((cf_returns_retained))
#define CF_RETURNS_NOT_RETAINED __attribute__((cf_returns_not_retained))
#define CF_RELEASES_ARGUMENT __attribute__((cf_consumed))
#define CF_STRING_ENUM __attribute__((swift_wrapper(enum)))
#define CF_EXTENSIBLE_STRING_ENUM __attribute__((swift_wrapper(struct)))

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char Boolean;
typedef unsigned char UInt8;
typedef unsigned int UInt32;
typedef signed long CFIndex;
typedef unsigned long CFTypeID;
typedef unsigned long CFOptionFlags;
typedef const void* CFTypeRef;
typedef const void* CFPropertyListRef;
typedef UInt32 CFStringEncoding;

typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFString* CFStringRef;
typedef const struct __CFArray* CFArrayRef;
typedef const struct __CFDictionary* CFDictionaryRef;
typedef struct __CFDictionary* CFMutableDictionaryRef;
typedef const struct __CFNumber* CFNumberRef;
typedef const struct __CFBoolean* CFBooleanRef;
typedef const struct __CFURL* CFURLRef;
typedef struct __CFError* CFErrorRef;
typedef const struct __CFLocale* CFLocaleRef;

extern const CFAllocatorRef kCFAllocatorDefault;

CF_IMPLICIT_BRIDGING_ENABLED
CFTypeID CFGetTypeID(CFTypeRef cf);
CFTypeRef CFRetain(CFTypeRef cf);
void CFRelease(CFTypeRef cf);
Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2);
CF_IMPLICIT_BRIDGING_DISABLED

// Strings.
CFStringRef __CFStringMakeConstantString(const char* cStr) __attribute__((format_arg(1)));
#define CFSTR(cStr) __CFStringMakeConstantString("" cStr "")
typedef CF_ENUM(CFStringEncoding, CFStringBuiltInEncodings) { kCFStringEncodingUTF8 = 0x08000100 };
static const CFIndex kCFNotFound = -1;
CF_IMPLICIT_BRIDGING_ENABLED
CFTypeID CFStringGetTypeID(void);
CFIndex CFStringGetLength(CFStringRef theString);
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
CF_IMPLICIT_BRIDGING_DISABLED

// Numbers and Booleans.
typedef double CFTimeInterval;
typedef CFTimeInterval CFAbsoluteTime;
typedef CF_ENUM(CFIndex, CFNumberType) { kCFNumberSInt64Type = 4, kCFNumberFloat64Type = 6, kCFNumberIntType = 9 };
CF_IMPLICIT_BRIDGING_ENABLED
CFTypeID CFNumberGetTypeID(void);
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr);
CFTypeID CFBooleanGetTypeID(void);
Boolean CFBooleanGetValue(CFBooleanRef boolean);
CF_IMPLICIT_BRIDGING_DISABLED

// Arrays and dictionaries.
typedef struct {
  CFIndex version;
  const void* retain;
  const void* release;
  const void* copyDescription;
  const void* equal;
} CFArrayCallBacks;
extern const CFArrayCallBacks kCFTypeArrayCallBacks;
CF_IMPLICIT_BRIDGING_ENABLED
CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void** values, CFIndex numValues,
                         const CFArrayCallBacks* callBacks);
const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key);
CF_IMPLICIT_BRIDGING_DISABLED

// URLs and their resource values.
typedef CF_ENUM(CFIndex, CFURLPathStyle) { kCFURLPOSIXPathStyle = 0 };
CF_IMPLICIT_BRIDGING_ENABLED
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDirectory);
CF_IMPLICIT_BRIDGING_DISABLED
CFDictionaryRef CFURLCopyResourcePropertiesForKeys(CFURLRef url, CFArrayRef keys, CFErrorRef* error);
extern const CFStringRef kCFURLVolumeLocalizedNameKey;
extern const CFStringRef kCFURLVolumeTotalCapacityKey;
extern const CFStringRef kCFURLVolumeAvailableCapacityKey;
extern const CFStringRef kCFURLVolumeAvailableCapacityForImportantUsageKey;

// Locales and preferences.
typedef CFStringRef CFLocaleIdentifier CF_EXTENSIBLE_STRING_ENUM;
CF_IMPLICIT_BRIDGING_ENABLED
CFLocaleRef CFLocaleCopyCurrent(void);
CFLocaleIdentifier CFLocaleGetIdentifier(CFLocaleRef locale);
CF_IMPLICIT_BRIDGING_DISABLED
CF_IMPLICIT_BRIDGING_ENABLED
CF_ASSUME_NONNULL_BEGIN
extern const CFStringRef kCFPreferencesAnyApplication;
_Nullable CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID);
Boolean CFPreferencesAppValueIsForced(CFStringRef key, CFStringRef applicationID);
CF_ASSUME_NONNULL_END
CF_IMPLICIT_BRIDGING_DISABLED

#ifdef __cplusplus
}
#endif

#include <CoreFoundation/CFDateFormatter.h>
#include <CoreFoundation/CFPropertyList.h>
