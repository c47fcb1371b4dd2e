#!/usr/bin/env bash
# Installs what the build needs (Debian packages) when it is missing, builds
# Quillon and runs the whole test suite. Usage: tools/test.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=tools/lib.sh
source "$root/tools/lib.sh"

quillon_install_packages
build="$root/build/test"
quillon_configure "$build" -DQUILLON_BUILD_TESTS=ON
cmake --build "$build" --parallel "$(nproc)"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
