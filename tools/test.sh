#!/usr/bin/env bash
# Installs what the build needs (Debian packages) when it is missing, builds
# Quillon and runs the whole test suite (with a compile check of the macOS
# sources, tools/check_macos_sources.sh), then what Apple's toolchain would
# see (the whole project built with clang 16 and libc++, warnings as errors,
# and its suite; every source of the Mac build against libc++ with Apple's
# availability markup, tools/check_apple_libcxx.sh; the Core Foundation
# halves and their tests against Apple's open-source Core Foundation, plain
# and sanitized, tools/check_corefoundation.sh), then the suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer, then every fuzz
# target briefly.
#
# Usage: tools/test.sh [--quick] [--fuzz SECONDS]
#   --quick          the plain suite only: no libc++ build, no availability
#                    check, no Core Foundation halves, no sanitized run, no
#                    fuzzing
#   --fuzz SECONDS   run each fuzz target for SECONDS (default 20)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=tools/lib.sh
source "$root/tools/lib.sh"

usage() { echo "Usage: tools/test.sh [--quick] [--fuzz SECONDS]" >&2; exit 2; }
sanitize=true
apple=true
fuzz_seconds=20
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) sanitize=false; apple=false; fuzz_seconds=0 ;;
    --fuzz)
      [[ "${2:-}" =~ ^[0-9]+$ ]] || usage
      fuzz_seconds="$2"
      shift
      ;;
    *) usage ;;
  esac
  shift
done

quillon_install_packages "${QUILLON_MACOS_CHECK_PACKAGES[@]}" "${QUILLON_SHELL_PACKAGES[@]}" \
  "${QUILLON_COREFOUNDATION_PACKAGES[@]}" "${QUILLON_SCHEMA_PACKAGES[@]}" "${QUILLON_SCRIPT_CHECK_PACKAGES[@]}"
build="$root/build/test"
quillon_configure "$build" -DQUILLON_BUILD_TESTS=ON -DQUILLON_CHECK_MACOS_SOURCES=ON
cmake --build "$build" --parallel "$(nproc)"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"

if $apple; then
  # Warnings are errors here whatever CI says: this build stands for the
  # Mac's, whose workflow treats them so. Optimized as the release is.
  # libc++ 16's std::expected sets its has-value flag before it constructs
  # the value, whose construction may overwrite the flag (LLVM issue 68552,
  # mended in LLVM 18); the configure refuses such a library
  # (cmake/QuillonExpectedCheck.cmake), and Debian 12 has no later libc++,
  # so this build says it knows. Benchmarks stay out (Debian's Google
  # Benchmark is built for libstdc++).
  echo "== The whole project and its suite with clang 16 and libc++"
  libcxx="$root/build/libcxx"
  quillon_configure "$libcxx" -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_C_COMPILER=clang-16 \
    -DCMAKE_CXX_FLAGS=-stdlib=libc++ -DCMAKE_BUILD_TYPE=Release -DQUILLON_GTEST_SOURCE_DIR=/usr/src/googletest \
    -DQUILLON_BUILD_TESTS=ON -DQUILLON_BUILD_BENCHMARKS=OFF -DQUILLON_CHECK_MACOS_SOURCES=OFF \
    -DQUILLON_WARNINGS_AS_ERRORS=ON -DQUILLON_ALLOW_EXPECTED_FAULT=ON
  cmake --build "$libcxx" --parallel "$(nproc)"
  ctest --test-dir "$libcxx" --output-on-failure --parallel "$(nproc)"

  echo "== Every source of the Mac build against Apple's libc++ markup"
  "$root/tools/check_apple_libcxx.sh" "$root/build/apple-libcxx" clang++-16

  # Skipped, and said so, where ../shared/corefoundation is not beside the
  # checkout.
  echo "== The Core Foundation halves against Apple's open-source Core Foundation"
  corefoundation=()
  $sanitize || corefoundation=(--plain)
  "$root/tools/check_corefoundation.sh" "$root/build" "${corefoundation[@]}"
fi

if $sanitize; then
  echo "== The suite under AddressSanitizer and UndefinedBehaviorSanitizer"
  sanitized="$root/build/sanitize"
  quillon_configure "$sanitized" -DQUILLON_BUILD_TESTS=ON -DQUILLON_SANITIZE=ON -DQUILLON_CHECK_MACOS_SOURCES=OFF
  cmake --build "$sanitized" --parallel "$(nproc)"
  ctest --test-dir "$sanitized" --output-on-failure --parallel "$(nproc)"
fi

if [ "$fuzz_seconds" -gt 0 ]; then
  echo "== The fuzz targets for $fuzz_seconds s each"
  "$root/tools/fuzz.sh" --jobs "$(nproc)" "$fuzz_seconds"
fi
