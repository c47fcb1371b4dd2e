#!/usr/bin/env bash
# Shows Quillon at work on a machine without Time Machine: installs what is
# missing, builds the agent against tmsim (a simulated Time Machine of our
# own), prepares a sandbox home and a simulator holding a few old snapshots,
# then runs a dry run and two real ticks, and shows them through the companion
# `quillon` (tools/demo_steps.sh). Usage: tools/demo.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=tools/lib.sh
source "$root/tools/lib.sh"
# shellcheck source=tools/demo_steps.sh
source "$root/tools/demo_steps.sh"

quillon_install_packages
build="$root/build/demo"
sandbox="$build/sandbox"

# The agent's outside locations are fixed when it is built: here they point
# into the sandbox (the simulator as "tmutil", its preferences file, and a
# power-supply folder with an adapter plugged in).
echo "== Configuring the build"
quillon_configure "$build" -DQUILLON_BUILD_TESTS=OFF \
  -DQUILLON_TMUTIL_PATH="$sandbox/bin/tmutil" \
  -DQUILLON_TM_PREFERENCES_PATH="$sandbox/timemachine/com.apple.TimeMachine.plist" \
  -DQUILLON_POWER_SUPPLY_DIR="$sandbox/power_supply" \
  -DQUILLON_TMSIM_STATE_DIR="$sandbox/timemachine"
# The first build takes minutes: show how far it has come. One target, the
# build's default (quillon-agent, quillon, their shell completions, tmsim),
# so that the count runs once from 0 to 100.
echo "== Building quillon-agent, quillon, its shell completions and tmsim in $build"
cmake --build "$build" --parallel "$(nproc)" | demo_progress

rm -rf "$sandbox"
demo_show "$sandbox" "$build/agent/quillon-agent" "$build/companion/quillon" "$build/tools/tmsim/tmsim" \
  "$build/companion/completions"
