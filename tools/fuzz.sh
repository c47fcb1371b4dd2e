#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under build/fuzz and runs each for
# the given number of seconds, starting from the seed corpus in
# fuzz/corpus/<target>. New inputs go to build/fuzz/corpus/<target>; an input
# that fails is kept as build/fuzz/artifacts/<target>-crash-<hash>, and the
# script fails.
#
# Usage: tools/fuzz.sh [--jobs N] SECONDS [TARGET...]
#   --jobs N   run N targets at once (default 1)
#   TARGET     e.g. settings, status; all targets when none is named
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=tools/lib.sh
source "$root/tools/lib.sh"

usage() { echo "Usage: tools/fuzz.sh [--jobs N] SECONDS [TARGET...]" >&2; exit 2; }
jobs=1
if [ "${1:-}" = "--jobs" ]; then
  [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || usage
  jobs="$2"
  shift 2
fi
[[ "${1:-}" =~ ^[0-9]+$ ]] || usage
seconds="$1"
shift
all=(settings settings_check state activity status destinations preferences snapshot_dates number zone_file)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

quillon_install_packages "${QUILLON_FUZZ_PACKAGES[@]}"
build="$root/build/fuzz"
quillon_configure "$build" -DCMAKE_CXX_COMPILER=clang++-16 -DQUILLON_BUILD_FUZZERS=ON -DQUILLON_BUILD_TESTS=OFF
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]/%/_fuzzer}"

mkdir -p "$build/artifacts" "$build/logs"
run() {
  local target="$1"
  local corpus="$build/corpus/$target"
  local dictionary="$root/fuzz/dictionaries/$target.dict"
  case "$target" in
    status | destinations | preferences) dictionary="$root/fuzz/dictionaries/plist.dict" ;;
    settings_check) dictionary="$root/fuzz/dictionaries/settings.dict" ;;
  esac
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                 -artifact_prefix="$build/artifacts/$target-")
  [ -f "$dictionary" ] && options+=(-dict="$dictionary")
  # The settings check's inputs may grow to 64 KB, room for nesting 32 000
  # deep (libFuzzer's default is 4 KB, or the largest seed); deeper nesting
  # is the suite's (HostileStore). Its seeds nest a thousand deep: seeds of
  # 60 and 120 KB and inputs of up to 4 MB made it run some 15 to 25 times
  # fewer inputs in its time, and cover less.
  [ "$target" = settings_check ] && options+=(-max_len=65536)
  mkdir -p "$corpus"
  if "$build/fuzz/${target}_fuzzer" "${options[@]}" "$corpus" "$root/fuzz/corpus/$target" \
      >"$build/logs/$target.log" 2>&1; then
    summary "$target" ok
  else
    summary "$target" FAILED
    tail -n 40 "$build/logs/$target.log" >&2
    return 1
  fi
}
# One line per target: executions, edges covered, features, corpus size.
summary() {
  local log="$build/logs/$1.log"
  local runs cov ft corpus
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  cov="$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)"
  ft="$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)"
  corpus="$(grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" | tail -n 1 | cut -d' ' -f2)"
  printf '%-15s %-6s executions %-10s cov %-6s ft %-6s corpus %s\n' "$1" "$2" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corpus:-?}"
}

failed=0
pids=()
for target in "${targets[@]}"; do
  [ -d "$root/fuzz/corpus/$target" ] || { echo "No fuzz target $target" >&2; exit 2; }
  run "$target" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit "$failed"
