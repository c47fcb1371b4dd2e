#!/usr/bin/env bash
# Compiles every macOS source of the library (core/**/*_macos.cpp as C++,
# core/**/*.mm as Objective-C++ with ARC) with clang on this machine,
# against the declaration-only headers in tests/macos_sdk/: syntax, types
# and warnings, nothing is linked. Fails when any of them does not compile,
# or when the declarations accept a call that Apple's headers refuse.
# This is the quick check of the plain suite; tools/check_apple_libcxx.sh
# compiles the same sources, with every other source of the Mac build,
# against these declarations and libc++ with Apple's availability markup.
#
# Usage: tools/check_macos_sources.sh [CLANG++]   (default: clang++-16)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
compiler="${1:-clang++-16}"
command -v "$compiler" >/dev/null || { echo "check_macos_sources: no $compiler" >&2; exit 1; }

# The host's target: without an SDK there is no Darwin C library to build
# against, and the fixture declares only the Apple interfaces. The warnings
# are the build's own (cmake/QuillonPolicy.cmake), as errors. Clang 16 to 18
# with libstdc++ need the same concepts value as in the build.
flags=(-std=c++2b -fsyntax-only -isystem "$root/tests/macos_sdk" -I "$root/core"
       -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wimplicit-fallthrough -Werror
       -U__cpp_concepts -D__cpp_concepts=202002L)
objcxx=(-x objective-c++ -fobjc-arc -fobjc-runtime=macosx-13.0)

mapfile -t sources < <(cd "$root" && find core -name '*_macos.cpp' -o -name '*.mm' | sort)
[ ${#sources[@]} -gt 0 ] || { echo "check_macos_sources: no macOS sources found" >&2; exit 1; }

# Objective-C's BOOL is signed char on the x86_64 half of the universal
# build and bool on the arm64 half (clang says which in __OBJC_BOOL_IS_BOOL,
# as the fixture's Foundation.h reads it): each Objective-C++ source is
# compiled both ways.
bool_kinds=("-D__OBJC_BOOL_IS_BOOL=0" "-D__OBJC_BOOL_IS_BOOL=1")
failed=0
for source in "${sources[@]}"; do
  if [[ "$source" == *.mm ]]; then
    for kind in "${bool_kinds[@]}"; do
      label="$source (BOOL as $([ "$kind" = "${bool_kinds[0]}" ] && echo 'signed char, x86_64' || echo 'bool, arm64'))"
      if "$compiler" "${flags[@]}" "${objcxx[@]}" -U__OBJC_BOOL_IS_BOOL "$kind" "$root/$source"; then
        echo "ok   $label"
      else
        echo "FAIL $label"
        failed=1
      fi
    done
  elif "$compiler" "${flags[@]}" "$root/$source"; then
    echo "ok   $source"
  else
    echo "FAIL $source"
    failed=1
  fi
done
# The declarations must stay as strict as Apple's: each of these calls is
# refused by the Mac's headers, and must be refused here too.
must_fail() {
  local label="$1" language="$2" code="$3"
  local -a extra=(-x c++)
  [ "$language" = objective-c++ ] && extra=("${objcxx[@]}")
  if printf '%s\n' "$code" | "$compiler" "${flags[@]}" "${extra[@]}" - 2>/dev/null; then
    echo "FAIL the declarations accept $label"
    failed=1
  else
    echo "ok   refused: $label"
  fi
}
cf='#include <CoreFoundation/CoreFoundation.h>'
must_fail "an integer for a CFNumberType" c++ "$cf
void f(int v) { CFNumberCreate(kCFAllocatorDefault, 9, &v); }"
must_fail "an integer for a CFDateFormatterStyle" c++ "$cf
void f(CFLocaleRef l) { CFDateFormatterCreate(kCFAllocatorDefault, l, 1, kCFDateFormatterNoStyle); }"
must_fail "an integer for a CFNumberFormatterStyle" c++ "$cf
void f(CFLocaleRef l) { CFNumberFormatterCreate(kCFAllocatorDefault, l, 1L); }"
must_fail "an integer for a CFURLPathStyle" c++ "$cf
void f(CFStringRef p) { CFURLCreateWithFileSystemPath(kCFAllocatorDefault, p, 0L, true); }"
must_fail "a long* for a CFPropertyListFormat*" c++ "$cf
void f(CFDataRef d) { long format = 0; CFPropertyListCreateWithData(kCFAllocatorDefault, d, 0, &format, nullptr); }"
must_fail "an integer for an NS_ENUM" objective-c++ "#import <Foundation/Foundation.h>
void f(NSDateComponentsFormatter* formatter) { formatter.unitsStyle = 2; }"
must_fail "nil for a nonnull parameter" objective-c++ "#import <ServiceManagement/ServiceManagement.h>
void f() { (void)[SMAppService agentServiceWithPlistName:nil]; }"
exit "$failed"
