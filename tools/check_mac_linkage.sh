#!/usr/bin/env bash
# Fails when a Mach-O executable links a library that a Mac without
# Homebrew lacks: everything it links must be the system's, under /usr/lib
# or /System/Library. Reads `otool -L` (every architecture of a universal
# file); OTOOL names another program that prints the same form (the tests
# give a fake one).
#
# Usage: tools/check_mac_linkage.sh EXECUTABLE...
set -euo pipefail

[ $# -gt 0 ] || { echo "Usage: tools/check_mac_linkage.sh EXECUTABLE..." >&2; exit 2; }
otool="${OTOOL:-otool}"

failed=0
for executable in "$@"; do
  listing="$("$otool" -L "$executable")" || { echo "check_mac_linkage: $otool -L $executable failed" >&2; exit 1; }
  # The listing's first line of each architecture names the file; each
  # library follows on a line of its own, indented, with its versions in
  # parentheses.
  libraries=0
  while IFS= read -r line; do
    [[ "$line" == [[:space:]]* ]] || continue
    library="${line#"${line%%[![:space:]]*}"}"
    library="${library% (compatibility version*}"
    libraries=$((libraries + 1))
    case "$library" in
      /usr/lib/* | /System/Library/*) ;;
      *)
        echo "$executable links $library, which is not part of macOS"
        failed=1
        ;;
    esac
  done <<<"$listing"
  if [ "$libraries" -eq 0 ]; then
    echo "check_mac_linkage: $otool -L listed no library for $executable" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "check_mac_linkage: $* link the system's libraries only"
exit "$failed"
