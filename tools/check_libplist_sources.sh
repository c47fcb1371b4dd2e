#!/usr/bin/env bash
# Compiles every source that uses libplist (the Linux property-list reader,
# the simulator and its test, the fuzzers, the benchmark) against the
# declaration-only stand-in of libplist 2.7's interface in
# tests/libplist_2_7/: syntax, types and warnings, nothing is linked. The
# build here uses Debian's 2.2; this sees what a build against 2.3 to 2.7
# sees. Twice: as 2.7, whose deprecated date calls are errors, and as 2.3,
# whose own header deprecates nothing. Fails when any of them does not
# compile.
#
# Usage: tools/check_libplist_sources.sh [C++ COMPILER]   (default: c++)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
compiler="${1:-c++}"
command -v "$compiler" >/dev/null || { echo "check_libplist_sources: no $compiler" >&2; exit 1; }

# The build's warnings (cmake/QuillonPolicy.cmake), as errors, and
# placeholders for the locations that the targets' builds define.
flags=(-std=c++2b -fsyntax-only -isystem "$root/tests/libplist_2_7" -I "$root/core"
       -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wimplicit-fallthrough -Werror)
for location in TMSIM_PATH QUILLON_TMSIM_DEFAULT_DIR QUILLON_BENCH_AGENT QUILLON_BENCH_FLOOR QUILLON_BENCH_TOOL \
                QUILLON_BENCH_OWN_PEAK_RSS; do
  flags+=("-D$location=\"\"")
done
if "$compiler" --version | grep -q clang; then
  # As in the build: clang 16 to 18 with libstdc++ need the later concepts value.
  flags+=(-U__cpp_concepts -D__cpp_concepts=202002L)
fi

mapfile -t sources < <(cd "$root" && grep -rlE '#include [<"](plist/plist|util/libplist|plist_node|plist_forms)\.h[>"]' \
  --include='*.cpp' core tools fuzz bench | sort)
[ ${#sources[@]} -gt 0 ] || { echo "check_libplist_sources: no libplist sources found" >&2; exit 1; }

failed=0
for version in 20700 20300; do
  extra=(-DQUILLON_LIBPLIST_VERSION=$version)
  [ "$version" = 20300 ] && extra+=(-Wno-deprecated-declarations)
  for source in "${sources[@]}"; do
    if "$compiler" "${flags[@]}" "${extra[@]}" "$root/$source"; then
      echo "ok   $version $source"
    else
      echo "FAIL $version $source"
      failed=1
    fi
  done
done
exit "$failed"
