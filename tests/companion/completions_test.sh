#!/usr/bin/env bash
# The completions that the build wrote, run by the shell they are for: they
# parse, and (bash, fish) complete a command from its first letters, a key of
# `set` from its start, the value of a key that has a few, and a pause's
# durations.
#
# Usage: completions_test.sh bash|zsh|fish SHELL_PROGRAM COMPLETIONS_DIR
set -euo pipefail

kind="$1" shell="$2" dir="$3"

# expect WHAT OUTPUT WORD...: every WORD is a line of OUTPUT (a candidate,
# before any tab and description).
expect() {
  local what="$1" output="$2"
  shift 2
  for word in "$@"; do
    if ! cut -f1 <<<"$output" | grep -qxF -- "$word"; then
      echo "completions_test: $kind does not offer '$word' for $what; it offers:" >&2
      echo "$output" >&2
      exit 1
    fi
  done
}

case "$kind" in
  bash)
    file="$dir/quillon.bash"
    "$shell" -n "$file"
    # COMP_WORDS as bash sets them for the word being completed; compopt
    # answers only inside a real completion, so it is stood in for here.
    complete_bash() {
      "$shell" -c 'compopt() { :; }; source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _quillon
                   printf "%s\n" "${COMPREPLY[@]}"' bash "$file" "$@"
    }
    expect "quillon st" "$(complete_bash quillon st)" status
    expect "quillon set schedule.qu" "$(complete_bash quillon set schedule.qu)" schedule.quietStart= schedule.quietEnd=
    expect "quillon pause" "$(complete_bash quillon pause '')" 30m 1d
    # Bash splits "schedule.mode=" at the "=": the value is completed alone.
    expect "quillon set schedule.mode=" "$(complete_bash quillon set schedule.mode = '')" interval calendar
    expect "quillon set schedule.isEnabled=t" "$(complete_bash quillon set schedule.isEnabled = t)" true
    ;;
  fish)
    file="$dir/quillon.fish"
    "$shell" --no-execute "$file"
    complete_fish() { "$shell" --no-config -c 'source $argv[1]; complete -C $argv[2]' "$file" "$1"; }
    expect "quillon st" "$(complete_fish 'quillon st')" status
    expect "quillon set schedule.qu" "$(complete_fish 'quillon set schedule.qu')" schedule.quietStart= schedule.quietEnd=
    expect "quillon pause" "$(complete_fish 'quillon pause ')" 30m 1d
    expect "quillon set schedule.mode=" "$(complete_fish 'quillon set schedule.mode=')" schedule.mode=interval \
      schedule.mode=calendar
    ;;
  zsh)
    # zsh completes only in an interactive shell with its completion system
    # loaded; the script is checked to parse.
    "$shell" -n "$dir/_quillon"
    ;;
  *)
    echo "usage: completions_test.sh bash|zsh|fish SHELL_PROGRAM COMPLETIONS_DIR" >&2
    exit 2
    ;;
esac
