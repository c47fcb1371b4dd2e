#!/usr/bin/env bash
# Compiles every macOS source of the library (core/**/*_macos.cpp as C++,
# core/**/*.mm as Objective-C++ with ARC) with clang on this machine,
# against the declaration-only headers in tests/macos_sdk/: syntax, types
# and warnings, nothing is linked. Fails when any of them does not compile.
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
exit "$failed"
