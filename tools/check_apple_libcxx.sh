#!/usr/bin/env bash
# Compiles every source that the Mac build compiles (the library with its
# macOS halves, the executables and the test suite, exactly as CMake's APPLE
# branches choose them) against libc++ with Apple's availability markup
# switched on for the deployment target, syntax only, with the build's own
# warnings as errors. AppleClang's libc++ marks what a macOS version lacks
# (floating-point to_chars before 13.3, say) as unavailable; Debian's
# libc++ switches that markup off, so this works on a copy of its headers
# with the switch removed. The macOS halves also see the declarations of
# the Apple interfaces in tests/macos_sdk.
#
# The sources and their flags come from a configure that takes the APPLE
# branches (CMAKE_SYSTEM_NAME Darwin) and is never built; its
# compile_commands.json is read with CMake itself.
#
# Usage: tools/check_apple_libcxx.sh WORK_DIR [CLANG++]   (default: clang++-16)
#   ONLY=REGEX in the environment checks only the sources whose path matches.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="${1:?usage: tools/check_apple_libcxx.sh WORK_DIR [CLANG++]}"
compiler="$(command -v "${2:-clang++-16}")" || { echo "check_apple_libcxx: no ${2:-clang++-16}" >&2; exit 1; }
c_compiler="${compiler/clang++/clang}"
mkdir -p "$work"
work="$(cd "$work" && pwd)"

# libc++'s headers as the compiler would find them, with the markup on.
libcxx="$("$compiler" -print-resource-dir)/../../../include/c++/v1"
[ -f "$libcxx/__config_site" ] || { echo "check_apple_libcxx: no libc++ headers beside $compiler (libc++-16-dev)" >&2; exit 1; }
headers="$work/libcxx/c++/v1"
rm -rf "$work/libcxx"
mkdir -p "$work/libcxx/c++"
cp -R "$libcxx" "$headers"
sed -i '/_LIBCPP_HAS_NO_VENDOR_AVAILABILITY_ANNOTATIONS/d' "$headers/__config_site"

# libc++'s Apple branch includes three of the SDK's headers. For a syntax
# check their declarations are enough: the BSD locale functions of
# <xlocale.h> (on top of glibc's locale_t) and two files of macros.
standins="$work/stand-ins"
rm -rf "$standins"
mkdir -p "$standins"
cat > "$standins/xlocale.h" <<'EOF'
#pragma once
#include <locale.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <wchar.h>
#ifdef __cplusplus
extern "C" {
#endif
int snprintf_l(char*, size_t, locale_t, const char*, ...);
int sscanf_l(const char*, locale_t, const char*, ...);
int asprintf_l(char**, locale_t, const char*, ...);
size_t mbrtowc_l(wchar_t*, const char*, size_t, mbstate_t*, locale_t);
size_t wcrtomb_l(char*, wchar_t, mbstate_t*, locale_t);
size_t mbsnrtowcs_l(wchar_t*, const char**, size_t, size_t, mbstate_t*, locale_t);
size_t wcsnrtombs_l(char*, const wchar_t**, size_t, size_t, mbstate_t*, locale_t);
int mbtowc_l(wchar_t*, const char*, size_t, locale_t);
size_t mbrlen_l(const char*, size_t, mbstate_t*, locale_t);
size_t mbsrtowcs_l(wchar_t*, const char**, size_t, mbstate_t*, locale_t);
wint_t btowc_l(int, locale_t);
int wctob_l(wint_t, locale_t);
struct lconv* localeconv_l(locale_t);
int ___mb_cur_max_l(locale_t);
#define MB_CUR_MAX_L(locale) ((size_t)___mb_cur_max_l(locale))
#ifdef __cplusplus
}
#endif
EOF
cat > "$standins/AvailabilityMacros.h" <<'EOF'
#pragma once
EOF
cat > "$standins/TargetConditionals.h" <<'EOF'
#pragma once
#define TARGET_OS_MAC 1
#define TARGET_OS_OSX 1
#define TARGET_OS_IPHONE 0
#define TARGET_OS_IOS 0
#define TARGET_OS_TV 0
#define TARGET_OS_WATCH 0
#define TARGET_OS_SIMULATOR 0
#define TARGET_OS_DRIVERKIT 0
EOF

# The Mac's configure, never built. The compiler checks cannot link for a
# Mac here, and CMake wants Apple's install_name_tool for Objective-C++.
# GoogleTest's headers come from its sources, as in the universal build. The
# ICU hints serve a Mac build that still looks for ICU and are unused
# otherwise.
configured="$work/configure"
icu_hints=()
for component in uc i18n; do
  library="$(find /usr/lib /usr/lib64 -name "libicu${component}.so" 2>/dev/null | head -n 1 || true)"
  [ -n "$library" ] && icu_hints+=("-DICU_$(tr '[:lower:]' '[:upper:]' <<<"$component")_LIBRARY_RELEASE=$library")
done
cmake -S "$root" -B "$configured" --no-warn-unused-cli -DCMAKE_SYSTEM_NAME=Darwin \
  -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_OBJCXX_COMPILER="$compiler" -DCMAKE_C_COMPILER="$c_compiler" \
  -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY -DCMAKE_INSTALL_NAME_TOOL="$(command -v true)" \
  -DQUILLON_BUILD_TESTS=ON -DQUILLON_BUILD_BENCHMARKS=OFF -DQUILLON_WARNINGS_AS_ERRORS=ON \
  -DQUILLON_GTEST_SOURCE_DIR="${QUILLON_GTEST_SOURCE_DIR:-/usr/src/googletest}" "${icu_hints[@]}" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; echo "check_apple_libcxx: the Mac's configure failed" >&2; exit 1; }

# The deployment target as the Mac build sets it, as clang's macro writes
# it: 13.0 is 130000, 13.3 is 130300.
target="$(sed -n 's/^CMAKE_OSX_DEPLOYMENT_TARGET:[A-Z]*=//p' "$configured/CMakeCache.txt")"
IFS=. read -r major minor patch <<<"$target"
version=$((major * 10000 + ${minor:-0} * 100 + ${patch:-0}))

# Without the headers that libc++ includes only for older code's sake, as
# newer libc++ releases drop them: a source must include what it uses.
# glibc's <ctype.h> defines isdigit_l and its kin as macros that read the
# locale's fields, where libc++'s Apple branch passes 0 for the C locale;
# __NO_CTYPE leaves the functions.
apple=(-fsyntax-only -nostdinc++ -isystem "$headers" -isystem "$standins" -isystem "$root/tests/macos_sdk"
       -D__APPLE__ -D__ENVIRONMENT_MAC_OS_X_VERSION_MIN_REQUIRED__="$version" -U__linux__ -D__NO_CTYPE
       -D_LIBCPP_REMOVE_TRANSITIVE_INCLUDES)

cmake -DCOMMANDS="$configured/compile_commands.json" -DOUT="$work/commands.txt" -P "$root/tools/compile_commands.cmake"
mkdir -p "$work/logs"
rm -f "$work/logs/"*

# One source: its command without what builds (output, dependencies,
# optimization, debug information, Apple's -arch and SDK flags, the
# standard library), with the markup's flags instead.
check() {
  local directory="$1" source="$2" command="$3" log="$4"
  local -a argv kept=()
  eval "argv=($command)"
  local i=1
  while [ "$i" -lt "${#argv[@]}" ]; do
    case "${argv[$i]}" in
      -o | -MT | -MF | -arch | -isysroot) i=$((i + 1)) ;;
      -c | -MD | -O* | -g* | -stdlib=* | -mmacosx-version-min=* | -fcolor-diagnostics | "$source") ;;
      *) kept+=("${argv[$i]}") ;;
    esac
    i=$((i + 1))
  done
  # Objective-C++ with ARC: Apple's runtime, and libc++ as the library
  # (clang assumes libstdc++ for ARC off Darwin and predeclares its traits).
  [[ "$source" == *.mm ]] && kept+=(-fobjc-runtime=macosx-"$target" -Xclang -fobjc-arc-cxxlib=libc++)
  (cd "$directory" && "${argv[0]}" "${kept[@]}" "${apple[@]}" "$source") >"$log" 2>&1
}

jobs_max="$(nproc)"
count=0
sources=()
while IFS= read -r directory && IFS= read -r source && IFS= read -r command; do
  # Ours only: GoogleTest's own sources are not ours to mend.
  [[ "$source" == "$root/"* && "$source" != "$root/build/"* && "$source" != "$work/"* ]] || continue
  [[ -z "${ONLY:-}" || "$source" =~ $ONLY ]] || continue
  log="$work/logs/$count.log"
  sources+=("$source")
  check "$directory" "$source" "$command" "$log" || echo "$source" >"$log.failed" &
  count=$((count + 1))
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
done <"$work/commands.txt"
wait
[ "$count" -gt 0 ] || { echo "check_apple_libcxx: the Mac's configure compiles nothing" >&2; exit 1; }

failed=0
for index in "${!sources[@]}"; do
  relative="${sources[$index]#"$root/"}"
  if [ -e "$work/logs/$index.log.failed" ]; then
    echo "FAIL $relative"
    cat "$work/logs/$index.log"
    failed=$((failed + 1))
  fi
done
echo "check_apple_libcxx: $((count - failed)) of $count sources compile against Apple's libc++ for macOS $target"
[ "$failed" -eq 0 ]
