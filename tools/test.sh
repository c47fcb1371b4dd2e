#!/usr/bin/env bash
# Installs what the build needs (Debian packages) when it is missing, builds
# Quillon and runs the whole test suite.
#
# Usage: tools/test.sh [--sanitize] [--fuzz [SECONDS]]
#   --sanitize       also build under build/sanitize with AddressSanitizer and
#                    UndefinedBehaviorSanitizer and run the whole suite there
#   --fuzz SECONDS   also run the fuzz targets for SECONDS each (default 20)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=tools/lib.sh
source "$root/tools/lib.sh"

sanitize=false
fuzz_seconds=""
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) sanitize=true ;;
    --fuzz)
      fuzz_seconds=20
      if [[ "${2:-}" =~ ^[0-9]+$ ]]; then
        fuzz_seconds="$2"
        shift
      fi
      ;;
    *) echo "Usage: tools/test.sh [--sanitize] [--fuzz [SECONDS]]" >&2; exit 2 ;;
  esac
  shift
done

quillon_install_packages
build="$root/build/test"
quillon_configure "$build" -DQUILLON_BUILD_TESTS=ON
cmake --build "$build" --parallel "$(nproc)"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"

if $sanitize; then
  echo "== The suite under AddressSanitizer and UndefinedBehaviorSanitizer"
  sanitized="$root/build/sanitize"
  quillon_configure "$sanitized" -DQUILLON_BUILD_TESTS=ON -DQUILLON_SANITIZE=ON
  cmake --build "$sanitized" --parallel "$(nproc)"
  ctest --test-dir "$sanitized" --output-on-failure --parallel "$(nproc)"
fi

if [ -n "$fuzz_seconds" ]; then
  # The property-list targets stay out until libplist's abort on a NUL
  # character in a dictionary key is dealt with; tools/fuzz.sh runs them.
  echo "== The fuzz targets for $fuzz_seconds s each"
  "$root/tools/fuzz.sh" "$fuzz_seconds" settings state activity snapshot_dates number
fi
