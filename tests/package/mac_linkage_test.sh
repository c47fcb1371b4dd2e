#!/usr/bin/env bash
# tools/check_mac_linkage.sh against `otool -L` listings of the forms the
# tool prints, through a stand-in otool that prints a listing kept in the
# "executable" itself.
#
# Usage: mac_linkage_test.sh CHECK_SCRIPT WORK_DIR
set -euo pipefail
check="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
cat > "$work/otool" <<'FAKE'
#!/bin/sh
[ "$1" = "-L" ] || exit 2
cat "$2"
FAKE
chmod +x "$work/otool"
export OTOOL="$work/otool"

tab=$'\t'
cat > "$work/system-only" <<LISTING
$work/system-only:
${tab}/System/Library/Frameworks/CoreFoundation.framework/Versions/A/CoreFoundation (compatibility version 150.0.0, current version 2106.0.0)
${tab}/System/Library/Frameworks/ServiceManagement.framework/Versions/A/ServiceManagement (compatibility version 1.0.0, current version 1.0.0)
${tab}/usr/lib/libc++.1.dylib (compatibility version 1.0.0, current version 1600.157.0)
${tab}/usr/lib/libSystem.B.dylib (compatibility version 1.0.0, current version 1345.100.2)
LISTING
cat > "$work/universal" <<LISTING
$work/universal (architecture x86_64):
${tab}/usr/lib/libc++.1.dylib (compatibility version 1.0.0, current version 1600.157.0)
${tab}/usr/lib/libSystem.B.dylib (compatibility version 1.0.0, current version 1345.100.2)
$work/universal (architecture arm64):
${tab}/usr/lib/libc++.1.dylib (compatibility version 1.0.0, current version 1600.157.0)
${tab}/usr/lib/libSystem.B.dylib (compatibility version 1.0.0, current version 1345.100.2)
LISTING
cat > "$work/homebrew-in-one-architecture" <<LISTING
$work/homebrew-in-one-architecture (architecture x86_64):
${tab}/usr/lib/libc++.1.dylib (compatibility version 1.0.0, current version 1600.157.0)
$work/homebrew-in-one-architecture (architecture arm64):
${tab}/opt/homebrew/opt/libplist/lib/libplist-2.0.4.dylib (compatibility version 5.0.0, current version 5.0.0)
${tab}/usr/lib/libc++.1.dylib (compatibility version 1.0.0, current version 1600.157.0)
LISTING
cat > "$work/rpath" <<LISTING
$work/rpath:
${tab}@rpath/libgtest.1.15.2.dylib (compatibility version 1.15.2, current version 1.15.2)
${tab}/usr/lib/libSystem.B.dylib (compatibility version 1.0.0, current version 1345.100.2)
LISTING
cat > "$work/intel-homebrew" <<LISTING
$work/intel-homebrew:
${tab}/usr/local/opt/icu4c/lib/libicui18n.74.dylib (compatibility version 74.0.0, current version 74.2.0)
LISTING
echo "$work/not-mach-o: is not an object file" > "$work/not-mach-o"

failures=0
expect() {
  local status="$1" mention="$2"
  shift 2
  local output actual=0
  # ${@+"$@"}: macOS's bash 3.2 calls an empty "$@" unbound under set -u.
  output="$("$check" ${@+"$@"} 2>&1)" || actual=$?
  if [ "$actual" -ne "$status" ] || [[ "$output" != *"$mention"* ]]; then
    echo "FAILED: check_mac_linkage.sh $* gave status $actual (expected $status), output:"
    echo "$output"
    echo "(expected it to mention: $mention)"
    failures=$((failures + 1))
  fi
}

expect 0 "link the system's libraries only" "$work/system-only" "$work/universal"
expect 1 "links /opt/homebrew/opt/libplist/lib/libplist-2.0.4.dylib, which is not part of macOS" \
  "$work/system-only" "$work/homebrew-in-one-architecture"
expect 1 "links @rpath/libgtest.1.15.2.dylib" "$work/rpath"
expect 1 "links /usr/local/opt/icu4c/lib/libicui18n.74.dylib" "$work/intel-homebrew"
expect 1 "listed no library" "$work/not-mach-o"
expect 1 "" "$work/missing"
expect 2 "Usage" 
[ "$failures" -eq 0 ] && echo "mac_linkage_test: every case passed"
exit "$failures"
