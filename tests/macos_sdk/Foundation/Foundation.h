// Test fixture: the Foundation declarations Quillon's macOS sources use, as
// Apple's headers declare them: audited for nullability (NS_ASSUME_NONNULL,
// nullable where Apple's are), NS_ENUM types as named enumerations of their
// documented width, NS_OPTIONS as their integer type.
#pragma once
#pragma clang system_header

#include <CoreFoundation/CoreFoundation.h>

// objc.h: BOOL is bool where the compiler says so (arm64) and signed char
// elsewhere (x86_64). tools/check_macos_sources.sh compiles every
// Objective-C++ source both ways.
#if __OBJC_BOOL_IS_BOOL
typedef bool BOOL;
#else
// Both typedefs are one byte wide, but signed char keeps values other than 0 and 1, while bool
// turns a nonzero value into 1.
typedef signed char BOOL;
#endif
// The two clang keywords take BOOL as their type, so a source using YES and NO compiles with
// either typedef above.
#define YES __objc_yes
#define NO __objc_no
#define nil nullptr

// NSObjCRuntime.h.
#define NS_ENUM(...) CF_ENUM(__VA_ARGS__)
// Under C++ this yields an integer typedef followed by an unnamed enum, so flags joined with |
// still fit the named type without a cast.
#define NS_OPTIONS(_type, _name) CF_OPTIONS(_type, _name)
#define NS_ASSUME_NONNULL_BEGIN _Pragma("clang assume_nonnull begin")
#define NS_ASSUME_NONNULL_END _Pragma("clang assume_nonnull end")
#define NS_TYPED_EXTENSIBLE_ENUM __attribute__((swift_wrapper(struct)))
// There is no plain C branch here, so the header can be included from Objective-C++ but not from
// Objective-C.
#define FOUNDATION_EXPORT extern "C"
typedef long NSInteger;
typedef unsigned long NSUInteger;

// Down to the closing macro an unmarked object pointer counts as nonnull, so a result that may be
// nil has to say nullable.
NS_ASSUME_NONNULL_BEGIN

__attribute__((objc_root_class))
@interface NSObject
+ (instancetype)alloc;
- (instancetype)init;
- (instancetype)retain;
- (oneway void)release;
- (instancetype)autorelease;
@end

typedef NSUInteger NSStringEncoding;
// With a single argument CF_ENUM picks its unnamed form, which is why the type's own typedef
// stands separately above.
NS_ENUM(NSStringEncoding){NSUTF8StringEncoding = 4};

// The initialiser gives nil for bytes that are not valid in the encoding, so test its result; len
// counts bytes, not characters.
@interface NSString : NSObject
- (nullable instancetype)initWithBytes:(const void*)bytes length:(NSUInteger)len encoding:(NSStringEncoding)encoding;
// The characters belong to the string object, so copy them if they must outlive it.
@property(nullable, readonly) const char* UTF8String;
@end

typedef NSString* NSErrorDomain;

@interface NSError : NSObject
@property(readonly, copy) NSErrorDomain domain;
@property(readonly) NSInteger code;
@property(readonly, copy) NSString* localizedDescription;
@end

@interface NSLocale : NSObject
+ (instancetype)localeWithLocaleIdentifier:(NSString*)ident;
@end

typedef NSString* NSCalendarIdentifier NS_TYPED_EXTENSIBLE_ENUM;
FOUNDATION_EXPORT NSCalendarIdentifier const NSCalendarIdentifierGregorian;

typedef NS_OPTIONS(NSUInteger, NSCalendarUnit) {
  // Each unit is its own bit: day, hour and minute together are 16 + 32 + 64 = 112.
  NSCalendarUnitDay = 1UL << 4,
  NSCalendarUnitHour = 1UL << 5,
  NSCalendarUnitMinute = 1UL << 6,
};

@interface NSCalendar : NSObject
+ (nullable NSCalendar*)calendarWithIdentifier:(NSCalendarIdentifier)calendarIdentifierConstant;
@property(nullable, copy) NSLocale* locale;
@end

@interface NSDateComponents : NSObject
@property NSInteger day;
@property NSInteger hour;
@property NSInteger minute;
@end

typedef NS_ENUM(NSInteger, NSDateComponentsFormatterUnitsStyle) {
  // Later styles count up from this 0, so Brief is 5 and a style inserted between them would shift
  // those after it.
  NSDateComponentsFormatterUnitsStylePositional = 0,
  NSDateComponentsFormatterUnitsStyleAbbreviated,
  NSDateComponentsFormatterUnitsStyleShort,
  NSDateComponentsFormatterUnitsStyleFull,
  NSDateComponentsFormatterUnitsStyleSpellOut,
  NSDateComponentsFormatterUnitsStyleBrief,
};
typedef NS_OPTIONS(NSUInteger, NSDateComponentsFormatterZeroFormattingBehavior) {
  NSDateComponentsFormatterZeroFormattingBehaviorNone = 0,
};

@interface NSFormatter : NSObject
@end

@interface NSDateComponentsFormatter : NSFormatter
- (nullable NSString*)stringFromDateComponents:(NSDateComponents*)components;
@property NSDateComponentsFormatterUnitsStyle unitsStyle;
@property NSCalendarUnit allowedUnits;
@property NSDateComponentsFormatterZeroFormattingBehavior zeroFormattingBehavior;
@property(nullable, copy) NSCalendar* calendar;
@end

NS_ASSUME_NONNULL_END
