#!/usr/bin/env bash
# Shows Quillon at work on a machine without Time Machine: installs what is
# missing, builds the agent against tmsim (a simulated Time Machine of our
# own), prepares a sandbox home and a simulator holding a few old snapshots,
# then runs a dry run and two real ticks, and shows them through the companion
# `quillon`. Usage: tools/demo.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=tools/lib.sh
source "$root/tools/lib.sh"

quillon_install_packages
build="$root/build/demo"
sandbox="$build/sandbox"
timemachine="$sandbox/timemachine"

# The agent's outside locations are fixed when it is built: here they point
# into the sandbox (the simulator as "tmutil", its preferences file, and a
# power-supply folder with an adapter plugged in).
echo "== Configuring the build"
quillon_configure "$build" -DQUILLON_BUILD_TESTS=OFF \
  -DQUILLON_TMUTIL_PATH="$sandbox/bin/tmutil" \
  -DQUILLON_TM_PREFERENCES_PATH="$timemachine/com.apple.TimeMachine.plist" \
  -DQUILLON_POWER_SUPPLY_DIR="$sandbox/power_supply" \
  -DQUILLON_TMSIM_STATE_DIR="$timemachine"
# The first build takes minutes: show how far it has come on one line.
echo "== Building quillon-agent, quillon and tmsim in $build"
cmake --build "$build" --parallel "$(nproc)" --target quillon-agent quillon tmsim |
  while IFS= read -r line; do
    if [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then
      if [ -t 1 ]; then printf '\r   %3s%% built' "${BASH_REMATCH[1]}"; else echo "   ${BASH_REMATCH[1]}% built"; fi
    fi
  done
[ -t 1 ] && printf '\r   100%% built\n'

rm -rf "$sandbox"
mkdir -p "$sandbox/bin" "$sandbox/power_supply/AC" "$sandbox/home/.local/share/Quillon"
ln -s "$build/tools/tmsim/tmsim" "$sandbox/bin/tmutil"
echo Mains >"$sandbox/power_supply/AC/type"
echo 1 >"$sandbox/power_supply/AC/online"

# Backups every 4 hours; keep at most 3 local snapshots, none older than a week.
cat >"$sandbox/home/.local/share/Quillon/settings.json" <<'JSON'
{
  "schedule" : {
    "hasQuietHours" : false, "idleMinutes" : 10, "intervalHours" : 4, "isEnabled" : true,
    "mode" : "interval", "quietEnd" : { "hour" : 7, "minute" : 0 }, "quietStart" : { "hour" : 22, "minute" : 0 },
    "requiresPower" : true, "times" : [ { "hour" : 12, "minute" : 30 } ], "waitsForIdle" : false,
    "weekdays" : [ 1, 2, 3, 4, 5, 6, 7 ]
  },
  "snapshots" : {
    "isEnabled" : true, "keepsFreeSpace" : false, "limitsAge" : true, "limitsCount" : true,
    "maxAgeHours" : 168, "maxCount" : 3, "minFreeGB" : 50
  }
}
JSON

echo "== A simulated Time Machine with local snapshots 1, 3, 10 and 40 days old, last backup a day ago"
"$sandbox/bin/tmutil" --sim-init "$timemachine" --snapshots-aged-days 1,3,10,40 \
  --destination "Backup Disk" --last-backup-days-ago 1 --backup-seconds 30

agent() {
  env -u XDG_DATA_HOME HOME="$sandbox/home" "$build/agent/quillon-agent" "$@"
}
quillon() {
  env -u XDG_DATA_HOME HOME="$sandbox/home" "$build/companion/quillon" "$@"
}

echo
echo "== quillon-agent --dry-run"
agent --dry-run
echo
echo "== quillon-agent (first tick)"
agent
echo
echo "== quillon-agent (second tick, the backup still running)"
agent
echo
echo "== activity.jsonl"
cat "$sandbox/home/.local/share/Quillon/activity.jsonl"
echo
echo "== state.json"
cat "$sandbox/home/.local/share/Quillon/state.json"
echo
echo
echo "== The simulator now"
"$sandbox/bin/tmutil" --sim-show
echo
echo "== quillon status"
quillon status
echo
echo "== quillon next --count 3"
quillon next --count 3
echo
echo "== quillon log"
quillon log
echo
echo "== Keep using quillon against the simulator:"
echo "   env -u XDG_DATA_HOME HOME=$sandbox/home $build/companion/quillon status"
echo "   (the agent: $build/agent/quillon-agent, with the same HOME; the simulator: $sandbox/bin/tmutil --sim-show)"
