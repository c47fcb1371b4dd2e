// Test fixture: the Core Foundation declarations of the renderings for
// people (dates, times, time zones, numbers) that Quillon's macOS sources
// use. Included at the end of CoreFoundation.h, after the base types.
#pragma once
#pragma clang system_header

#ifdef __cplusplus
extern "C" {
#endif

// Tells Clang that the functions up to the matching macro follow Core Foundation's naming rule:
// the caller owns what a Create function returns and must release it, but not what a Get function
// returns.
CF_IMPLICIT_BRIDGING_ENABLED

// Strings from bytes.
CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);

// Numbers.
CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType theType, const void* valuePtr);

// Dates: seconds since 2001-01-01T00:00:00Z.
extern const CFTimeInterval kCFAbsoluteTimeIntervalSince1970;

// Time zones.
typedef const struct __CFTimeZone* CFTimeZoneRef;
CFTimeZoneRef CFTimeZoneCreateWithName(CFAllocatorRef allocator, CFStringRef name, Boolean tryAbbrev);
// Seconds east of GMT, so five hours behind is -18000.
CFTimeZoneRef CFTimeZoneCreateWithTimeIntervalFromGMT(CFAllocatorRef allocator, CFTimeInterval ti);
CFStringRef CFTimeZoneGetName(CFTimeZoneRef tz);
// Takes an instant because the offset can change within a zone: New York has -18000 in winter and
// -14400 in summer.
CFTimeInterval CFTimeZoneGetSecondsFromGMT(CFTimeZoneRef tz, CFAbsoluteTime at);

// Locales by identifier.
CFLocaleRef CFLocaleCreate(CFAllocatorRef allocator, CFLocaleIdentifier localeIdentifier);

// Date formatters.
typedef struct __CFDateFormatter* CFDateFormatterRef;
typedef CFStringRef CFDateFormatterKey CF_STRING_ENUM;
typedef CF_ENUM(CFIndex, CFDateFormatterStyle) { kCFDateFormatterNoStyle = 0, kCFDateFormatterShortStyle = 1 };
CFDateFormatterRef CFDateFormatterCreate(CFAllocatorRef allocator, CFLocaleRef locale, CFDateFormatterStyle dateStyle,
                                         CFDateFormatterStyle timeStyle);
// The string stays the formatter's own, so retain or copy it before setting another format if it
// is still needed.
CFStringRef CFDateFormatterGetFormat(CFDateFormatterRef formatter);
void CFDateFormatterSetFormat(CFDateFormatterRef formatter, CFStringRef formatString);
// The value is untyped, so the compiler can't check that it suits the key; the time zone key takes
// a CFTimeZoneRef.
void CFDateFormatterSetProperty(CFDateFormatterRef formatter, CFDateFormatterKey key, CFTypeRef value);
extern const CFDateFormatterKey kCFDateFormatterTimeZone;
// Counts from 2001, so kCFAbsoluteTimeIntervalSince1970 must be subtracted from a Unix time first:
// 978307200 becomes 0.
CFStringRef CFDateFormatterCreateStringWithAbsoluteTime(CFAllocatorRef allocator, CFDateFormatterRef formatter,
                                                        CFAbsoluteTime at);
// The template names the fields, and the locale decides their order and punctuation.
CFStringRef CFDateFormatterCreateDateFormatFromTemplate(CFAllocatorRef allocator, CFStringRef tmplate,
                                                        CFOptionFlags options, CFLocaleRef locale);

// Number formatters.
typedef struct __CFNumberFormatter* CFNumberFormatterRef;
typedef CFStringRef CFNumberFormatterKey CF_STRING_ENUM;
typedef CF_ENUM(CFIndex, CFNumberFormatterStyle) { kCFNumberFormatterDecimalStyle = 1 };
CFNumberFormatterRef CFNumberFormatterCreate(CFAllocatorRef allocator, CFLocaleRef locale,
                                             CFNumberFormatterStyle style);
void CFNumberFormatterSetProperty(CFNumberFormatterRef formatter, CFNumberFormatterKey key, CFTypeRef value);
// With a minimum and a maximum of 1, the number 2 reads "2.0" in English; with a minimum of 0 it
// reads "2".
extern const CFNumberFormatterKey kCFNumberFormatterMinFractionDigits;
extern const CFNumberFormatterKey kCFNumberFormatterMaxFractionDigits;
// Reads the bytes at `valuePtr` as `numberType` says, so the two must match.
CFStringRef CFNumberFormatterCreateStringWithValue(CFAllocatorRef allocator, CFNumberFormatterRef formatter,
                                                   CFNumberType numberType, const void* valuePtr);

CF_IMPLICIT_BRIDGING_DISABLED

#ifdef __cplusplus
}
#endif
