// Test fixture: the IOKit power-source declarations Quillon's macOS sources use.
#pragma once
#pragma clang system_header

#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C" {
#endif

#define kIOPMACPowerKey "AC Power"
#define kIOPMBatteryPowerKey "Battery Power"
#define kIOPMUPSPowerKey "UPS Power"

CFTypeRef IOPSCopyPowerSourcesInfo(void);
CFStringRef IOPSGetProvidingPowerSourceType(CFTypeRef snapshot);

#ifdef __cplusplus
}
#endif
