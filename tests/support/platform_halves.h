#pragma once

// Which halves of the platform seams the test program runs. The Mac's on a
// Mac, and on Linux in the Core Foundation stage (tests/corefoundation),
// which links them against Apple's open-source Core Foundation; Linux's
// elsewhere. A test of the Linux half alone, or one that calls ICU or
// libplist itself, stands under #if !QUILLON_MACOS_HALVES, or in a file
// named *_linux_test.cpp, which neither of the others compiles.
#if defined(__APPLE__) || defined(QUILLON_OPEN_SOURCE_COREFOUNDATION)
#define QUILLON_MACOS_HALVES 1
#else
#define QUILLON_MACOS_HALVES 0
#endif

namespace quillon::testing_support {

// Built against the open-source Core Foundation, not the Mac's. A test may
// skip for this only where that library differs from the Mac's by its
// nature, and names how: its time zone reader takes only the 32-bit part of
// the zone files (no change after 2037's last one, no local mean time before
// 1901), its preferences are its own XML files, its ICU is Debian's ICU 72,
// and it has no Foundation.
#ifdef QUILLON_OPEN_SOURCE_COREFOUNDATION
inline constexpr bool kOpenSourceCoreFoundation = true;
#else
inline constexpr bool kOpenSourceCoreFoundation = false;
#endif

}  // namespace quillon::testing_support
