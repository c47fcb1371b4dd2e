// Test fixture: the Foundation declarations Quillon's macOS sources use.
#pragma once
#pragma clang system_header

typedef bool BOOL;
#define nil nullptr
#define YES true
#define NO false
typedef long NSInteger;
typedef unsigned long NSUInteger;
typedef NSUInteger NSStringEncoding;
enum { NSUTF8StringEncoding = 4 };

__attribute__((objc_root_class))
@interface NSObject
+ (instancetype)alloc;
- (instancetype)init;
- (instancetype)retain;
- (oneway void)release;
- (instancetype)autorelease;
@end

@interface NSString : NSObject
- (instancetype)initWithBytes:(const void*)bytes length:(NSUInteger)len encoding:(NSStringEncoding)encoding;
@property(readonly) const char* UTF8String;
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

typedef NSString* NSCalendarIdentifier;
extern "C" NSCalendarIdentifier const NSCalendarIdentifierGregorian;

typedef NSUInteger NSCalendarUnit;
enum : NSUInteger {
  NSCalendarUnitDay = 1UL << 4,
  NSCalendarUnitHour = 1UL << 5,
  NSCalendarUnitMinute = 1UL << 6,
};

@interface NSCalendar : NSObject
+ (NSCalendar*)calendarWithIdentifier:(NSCalendarIdentifier)calendarIdentifierConstant;
@property(copy) NSLocale* locale;
@end

@interface NSDateComponents : NSObject
@property NSInteger day;
@property NSInteger hour;
@property NSInteger minute;
@end

typedef NSInteger NSDateComponentsFormatterUnitsStyle;
enum : NSInteger { NSDateComponentsFormatterUnitsStyleShort = 2 };
typedef NSUInteger NSDateComponentsFormatterZeroFormattingBehavior;
enum : NSUInteger { NSDateComponentsFormatterZeroFormattingBehaviorNone = 0 };

@interface NSFormatter : NSObject
@end

@interface NSDateComponentsFormatter : NSFormatter
- (NSString*)stringFromDateComponents:(NSDateComponents*)components;
@property NSDateComponentsFormatterUnitsStyle unitsStyle;
@property NSCalendarUnit allowedUnits;
@property NSDateComponentsFormatterZeroFormattingBehavior zeroFormattingBehavior;
@property(copy) NSCalendar* calendar;
@end
