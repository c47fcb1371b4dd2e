#!/usr/bin/env bash
# Runs the Core Foundation halves (property lists, named zones, the
# renderings' formatters, the user's locale) against Apple's open-source Core
# Foundation: builds the library with its own build.sh into
# BUILD_DIR/corefoundation, then the halves with the tests of their seams
# (tests/corefoundation) and runs them with ctest, plain and then under
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer, against
# the library that build.sh --asan makes. Warnings are errors, as in the
# Mac's build.
#
# The library's sources are looked for beside the checkout, in
# ../shared/corefoundation (README.md there says what the library is and
# where it differs from the Mac's), or where QUILLON_COREFOUNDATION_SOURCE
# says: any folder laid out that way, whose build.sh writes the library.
# Without them the stage says that it skipped and succeeds.
#
# Usage: tools/check_corefoundation.sh BUILD_DIR [--plain]
#   --plain   the plain run only
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=tools/lib.sh
source "$root/tools/lib.sh"

usage() { echo "Usage: tools/check_corefoundation.sh BUILD_DIR [--plain]" >&2; exit 2; }
[ $# -ge 1 ] || usage
build="$1"
shift
sanitize=true
while [ $# -gt 0 ]; do
  case "$1" in
    --plain) sanitize=false ;;
    *) usage ;;
  esac
  shift
done

source_dir="${QUILLON_COREFOUNDATION_SOURCE:-$root/../shared/corefoundation}"
if [ ! -f "$source_dir/build.sh" ]; then
  echo "SKIPPED: the Core Foundation halves' tests: no build.sh of Apple's open-source Core Foundation in" \
    "$source_dir (QUILLON_COREFOUNDATION_SOURCE names another folder)"
  exit 0
fi
mkdir -p "$build"
build="$(cd "$build" && pwd)"
library="$build/corefoundation"
jobs="$(nproc)"

variants=(plain)
$sanitize && variants+=(sanitize)
for variant in "${variants[@]}"; do
  flags=()
  [ "$variant" = sanitize ] && flags=(--asan)
  JOBS="$jobs" bash "$source_dir/build.sh" "$library" "${flags[@]}"
  tests="$build/corefoundation-$variant"
  quillon_configure_source "$root/tests/corefoundation" "$tests" -DCMAKE_CXX_COMPILER=clang++-16 \
    -DQUILLON_COREFOUNDATION_DIR="$library" -DQUILLON_SANITIZE="$([ "$variant" = sanitize ] && echo ON || echo OFF)" \
    -DQUILLON_WARNINGS_AS_ERRORS=ON
  cmake --build "$tests" --parallel "$jobs"
  echo "== The Core Foundation halves' tests ($variant)"
  ctest --test-dir "$tests" --output-on-failure --parallel "$jobs"
done
