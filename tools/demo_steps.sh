# shellcheck shell=bash
# The demo's steps once its programs are built: sourced by tools/demo.sh, and
# by the suite's test of the demo (tests/companion/demo_test.sh), which runs
# them against programs of its own build.

# demo_progress: reads a build's output and shows how far it has come, on
# one line in a terminal and a line a step elsewhere, never going back.
demo_progress() {
  local shown=-1 line
  while IFS= read -r line; do
    [[ $line =~ ^\[\ *([0-9]+)%\] ]] || continue
    local percent=$((10#${BASH_REMATCH[1]}))
    ((percent > shown)) || continue
    shown=$percent
    if [ -t 1 ]; then printf '\r   %3s%% built' "$percent"; else echo "   $percent% built"; fi
  done
  if [ -t 1 ]; then echo; fi
}

# demo_show SANDBOX AGENT QUILLON TMSIM COMPLETIONS: prepares the sandbox
# (settings in a home of its own, mains power, a simulated Time Machine with
# local snapshots 1, 3, 10 and 40 days old and a last backup a day ago), runs
# a dry run and two ticks of AGENT, and shows them through QUILLON. The
# programs look for the tool, the preferences and the power supply in
# SANDBOX/bin/tmutil, SANDBOX/timemachine and SANDBOX/power_supply, or at
# SANDBOX/fake/... when built with relative locations (they run in SANDBOX).
# COMPLETIONS is the folder of the shell completions that the build wrote.
demo_show() {
  local sandbox="$1" agent_program="$2" quillon_program="$3" tmsim="$4" completions="$5"
  local timemachine="$sandbox/timemachine" home="$sandbox/home"
  local store="$home/.local/share/Quillon"
  mkdir -p "$sandbox/bin" "$sandbox/power_supply/AC" "$store"
  ln -sfn "$tmsim" "$sandbox/bin/tmutil"
  echo Mains >"$sandbox/power_supply/AC/type"
  echo 1 >"$sandbox/power_supply/AC/online"
  # The simulator's own build may keep its state elsewhere.
  export QUILLON_TMSIM_DIR="$timemachine"
  cd "$sandbox" || return

  # Backups every 4 hours; keep at most 3 local snapshots, none older than a week.
  cat >"$store/settings.json" <<'JSON'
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
    env -u XDG_DATA_HOME HOME="$home" "$agent_program" "$@"
  }
  quillon() {
    env -u XDG_DATA_HOME HOME="$home" "$quillon_program" "$@"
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
  cat "$store/activity.jsonl"
  echo
  echo "== state.json"
  cat "$store/state.json"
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
  echo "   env -u XDG_DATA_HOME HOME=$home $quillon_program status"
  echo "   (the agent: $agent_program, with the same HOME; the simulator: $sandbox/bin/tmutil --sim-show)"
  echo "   Completions of quillon's commands and settings: source $completions/quillon.bash"
  echo "   (zsh: $completions/_quillon, fish: $completions/quillon.fish)"
}
