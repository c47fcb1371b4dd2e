// Objective-C++ with ARC. Only the rendering is Foundation's: which units to
// show, and how many of each, come worked out (util/duration_text.h).

#include "region/foundation_duration.h"

#import <Foundation/Foundation.h>

#include <string>
#include <vector>

namespace quillon {

std::string foundationDuration(const std::vector<DurationPart>& parts, const std::string& identifier) {
  @autoreleasepool {
    NSDateComponentsFormatter* formatter = [[NSDateComponentsFormatter alloc] init];
    formatter.unitsStyle = NSDateComponentsFormatterUnitsStyleShort;
    // Exactly the units asked for are allowed, so none is dropped, and a
    // span of no time still reads "0 min".
    formatter.zeroFormattingBehavior = NSDateComponentsFormatterZeroFormattingBehaviorNone;
    // The formatter's default calendar is the user's current one, with the
    // user's locale; a nil calendar would mean en_US_POSIX.
    if (!identifier.empty()) {
      NSString* name = [[NSString alloc] initWithBytes:identifier.data()
                                                length:identifier.size()
                                              encoding:NSUTF8StringEncoding];
      NSCalendar* calendar = [NSCalendar calendarWithIdentifier:NSCalendarIdentifierGregorian];
      if (name == nil || calendar == nil) return {};
      calendar.locale = [NSLocale localeWithLocaleIdentifier:name];
      formatter.calendar = calendar;
    }
    NSDateComponents* components = [[NSDateComponents alloc] init];
    NSCalendarUnit allowed = 0;
    for (const DurationPart& part : parts) {
      const auto count = static_cast<NSInteger>(part.count);
      switch (part.unit) {
        case TimeUnit::day:
          components.day = count;
          allowed |= NSCalendarUnitDay;
          break;
        case TimeUnit::hour:
          components.hour = count;
          allowed |= NSCalendarUnitHour;
          break;
        case TimeUnit::minute:
          components.minute = count;
          allowed |= NSCalendarUnitMinute;
          break;
      }
    }
    formatter.allowedUnits = allowed;
    NSString* text = [formatter stringFromDateComponents:components];
    const char* bytes = text.UTF8String;
    return bytes != nullptr ? std::string(bytes) : std::string();
  }
}

}  // namespace quillon
