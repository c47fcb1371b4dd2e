#!/usr/bin/env bash
# The demo's steps (tools/demo_steps.sh), as tools/demo.sh runs them after
# its build, against this build's agent and companion and the simulator: they
# end with status 0, show each part that the README promises, and close with
# the hints, whose completions exist; and the build's progress never goes
# back. The suite's agent and companion look for the tool, the preferences
# and the power supply under "fake/" where they run, so the sandbox leads
# those names to the demo's own places.
#
# Usage: demo_test.sh DEMO_STEPS AGENT QUILLON TMSIM COMPLETIONS_DIR
set -euo pipefail

steps="$1" agent="$2" quillon="$3" tmsim="$4" completions="$5"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "demo_test: $*" >&2
  exit 1
}

sandbox="$work/sandbox"
mkdir -p "$sandbox/fake"
ln -s ../bin/tmutil "$sandbox/fake/tmutil"
ln -s ../timemachine/com.apple.TimeMachine.plist "$sandbox/fake/com.apple.TimeMachine.plist"
ln -s ../power_supply "$sandbox/fake/power_supply"

# Under the demo's own options, so that any step that fails ends it.
status=0
bash -c 'set -euo pipefail; source "$1"; shift; demo_show "$@"' bash "$steps" "$sandbox" "$agent" "$quillon" "$tmsim" \
  "$completions" >"$work/out" 2>"$work/err" || status=$?
if [ "$status" -ne 0 ]; then
  cat "$work/out" "$work/err" >&2
  fail "the demo's steps ended with status $status"
fi
out=$(cat "$work/out")

# section HEADER: the lines after "== HEADER" up to the next empty line.
section() { awk -v header="== $1" '$0 == header { on = 1; next } on && $0 == "" { exit } on' "$work/out"; }
expect() {
  grep -qF -- "$2" <<<"$(section "$1")" || fail "\"$1\" does not show \"$2\"; the demo showed:"$'\n'"$out"
}
expect "quillon-agent --dry-run" "Would run: Deleted 2 local snapshots"
expect "quillon-agent (first tick)" "Deleted 2 local snapshots"
expect "quillon-agent (first tick)" "Started a backup"
expect "quillon-agent (second tick, the backup still running)" "Next backup"
expect "activity.jsonl" '"kind":"cleanup"'
expect "state.json" '"lastAttempt"'
expect "quillon status" "Now: a backup is running"
expect "quillon log" "Started a scheduled backup"
[ "$(section "quillon next --count 3" | wc -l)" -eq 3 ] || fail "quillon next did not show three runs:"$'\n'"$out"
if grep -q "Needs attention" <<<"$out"; then fail "the demo's status needs attention:"$'\n'"$out"; fi

# The closing hints, as the last lines, and the completions they name.
expected_end="== Keep using quillon against the simulator:
   env -u XDG_DATA_HOME HOME=$sandbox/home $quillon status
   (the agent: $agent, with the same HOME; the simulator: $sandbox/bin/tmutil --sim-show)
   Completions of quillon's commands and settings: source $completions/quillon.bash
   (zsh: $completions/_quillon, fish: $completions/quillon.fish)"
[ "$(tail -n 5 "$work/out")" = "$expected_end" ] || fail "the demo did not close with its hints:"$'\n'"$out"
for file in quillon.bash _quillon quillon.fish; do
  [ -s "$completions/$file" ] || fail "the hints name $completions/$file, which the build did not write"
done

# A build of several targets counts from 0 to 100 for each; what the demo
# shows (not in a terminal here) rises once to 100.
progress=$(printf '%s\n' "[  3%] Building a" "-- a line without a count" "[ 50%] Building b" "[100%] Built target b" \
  "[  7%] Building c" "[100%] Built target c" | bash -c 'source "$1"; demo_progress' bash "$steps")
[ "$progress" = $'   3% built\n   50% built\n   100% built' ] || fail "the progress went:"$'\n'"$progress"
echo "demo_test: the demo's steps end with status 0 and their hints"
