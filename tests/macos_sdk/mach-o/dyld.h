// Test fixture: the dyld declarations Quillon's macOS sources use.
#pragma once
#pragma clang system_header

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// dyld(3): 0 on success; -1 when the buffer is too small, with the size
// needed in *bufsize.
int _NSGetExecutablePath(char* buf, uint32_t* bufsize);

#ifdef __cplusplus
}
#endif
