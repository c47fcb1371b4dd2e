#!/usr/bin/env bash
# The Mac package's scripts (packaging/macos) run here against a made-up
# root, with stand-ins for launchctl, stat and pkgutil that record their
# arguments: the postinstall starts the agent for the console's user and no
# one else, and the uninstaller removes the receipt's files and nothing
# more. The work folder's name holds a space, so that a missing quote shows.
#
# Usage: macos_scripts_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir="$1"
work="$2/with space"
scripts="$source_dir/packaging/macos"
rm -rf "$2"
mkdir -p "$work/bin"

# The label as the build's property list states it; the scripts take it
# from the file's name.
plist_name="$(basename "$source_dir/agent/"*.plist)"
label="$(sed -n '/<key>Label<\/key>/{n;s/.*<string>\(.*\)<\/string>.*/\1/p;}' "$source_dir/agent/$plist_name")"
[ "$label.plist" = "$plist_name" ] || { echo "FAIL: the property list $plist_name states the label $label"; exit 1; }

cat > "$work/bin/launchctl" <<'FAKE'
#!/bin/bash
{ printf '[%s]' "$@"; echo; } >>"$FAKE_LOG"
if [ "$1" = bootstrap ]; then
  count=$(( $(cat "$FAKE_LOG.tries" 2>/dev/null || echo 0) + 1 ))
  echo "$count" >"$FAKE_LOG.tries"
  if [ "$count" -le "${FAKE_BOOTSTRAP_FAILURES:-0}" ]; then
    echo "Bootstrap failed: 5: Input/output error" >&2
    exit 5
  fi
fi
exit 0
FAKE
cat > "$work/bin/stat" <<'FAKE'
#!/bin/bash
[ "$1 $2" = "-f %u" ] || exit 2
[ "$FAKE_UID" != none ] || { echo "stat: $3: No such file or directory" >&2; exit 1; }
echo "$FAKE_UID"
FAKE
cat > "$work/bin/pkgutil" <<'FAKE'
#!/bin/bash
{ printf 'pkgutil'; printf '[%s]' "$@"; echo; } >>"$FAKE_LOG"
case "$1" in
  --files) [ -f "$FAKE_RECEIPT" ] && cat "$FAKE_RECEIPT" ;;
  --forget) [ -f "$FAKE_RECEIPT" ] ;;
  *) exit 2 ;;
esac
FAKE
chmod +x "$work/bin/"*
export QUILLON_LAUNCHCTL="$work/bin/launchctl" QUILLON_STAT="$work/bin/stat" QUILLON_PKGUTIL="$work/bin/pkgutil"
export QUILLON_RETRY_PAUSE=0 FAKE_LOG="$work/calls"

root="$work/root"
failures=0
fail() {
  echo "FAIL: $case_name: $*"
  failures=$((failures + 1))
}

# A root as the package leaves it, beside files that are not the package's.
make_root() {
  local name="${1:-$plist_name}"
  rm -rf "$root" "$FAKE_LOG" "$FAKE_LOG.tries"
  mkdir -p "$root/usr/local/bin" "$root/usr/local/share/quillon/LaunchAgents" "$root/usr/local/share/man/man1" \
    "$root/Library/LaunchAgents" "$root/usr/local/share/quillon/more/deeper"
  for file in usr/local/bin/quillon usr/local/bin/quillon-agent usr/local/share/man/man1/quillon.1 \
    "usr/local/share/quillon/LaunchAgents/$name" "Library/LaunchAgents/$name" \
    "usr/local/share/quillon/more/deeper/file"; do
    echo "package file" >"$root/$file"
  done
  echo "another's" >"$root/usr/local/bin/other-tool"
  echo "another's" >"$root/Library/LaunchAgents/com.example.other.plist"
  cp -p "$scripts/uninstall.sh" "$scripts/agent_session.sh" "$root/usr/local/share/quillon/"
}

# run_postinstall UID TARGET: the postinstall as the installer runs it.
run_postinstall() {
  FAKE_UID="$1" QUILLON_ROOT="$root" "$scripts/postinstall" "$work/pkg" "/" "$2" "/" >"$work/out" 2>"$work/err"
}

calls() { cat "$FAKE_LOG" 2>/dev/null || true; }

# Starts the agent for the console's user, taking out the version before.
case_name="a person at the console"
make_root
run_postinstall 501 / || fail "exit status $?"
expected="[bootout][gui/501/$label]
[bootstrap][gui/501][$root/Library/LaunchAgents/$label.plist]"
[ "$(calls)" = "$expected" ] || fail "launchctl was called with: $(calls)"
grep -q "started $label for user 501" "$work/out" || fail "said: $(cat "$work/out")"

# Nothing to start for: launchd loads the agent at each login.
for case_name in "nobody logged in" "no console"; do
  make_root
  uid=0
  [ "$case_name" = "no console" ] && uid=none
  run_postinstall "$uid" / || fail "exit status $?"
  [ -z "$(calls)" ] || fail "launchctl was called with: $(calls)"
  grep -q "nobody is logged in" "$work/out" || fail "said: $(cat "$work/out")"
done

case_name="installed on another volume"
make_root
run_postinstall 501 "/Volumes/Other Mac" || fail "exit status $?"
[ -z "$(calls)" ] || fail "launchctl was called with: $(calls)"

case_name="a bootstrap that fails once, as when launchd is still taking the old one out"
make_root
FAKE_BOOTSTRAP_FAILURES=1 run_postinstall 501 / || fail "exit status $?"
[ "$(grep -c '^\[bootstrap\]' "$FAKE_LOG")" = 2 ] || fail "launchctl was called with: $(calls)"
grep -q "started $label" "$work/out" || fail "said: $(cat "$work/out")"

case_name="a bootstrap that always fails"
make_root
FAKE_BOOTSTRAP_FAILURES=99 run_postinstall 501 / || fail "exit status $?: the installation itself stands"
[ "$(grep -c '^\[bootstrap\]' "$FAKE_LOG")" = 3 ] || fail "launchctl was called with: $(calls)"
grep -q "Bootstrap failed: 5" "$work/err" || fail "launchctl's reason was not shown: $(cat "$work/err")"
grep -q "couldn't start $label for user 501; it starts at their next login" "$work/err" ||
  fail "said: $(cat "$work/err")"

case_name="the label is the installed property list's name"
make_root org.example.renamed.plist
run_postinstall 501 / || fail "exit status $?"
grep -qxF "[bootstrap][gui/501][$root/Library/LaunchAgents/org.example.renamed.plist]" "$FAKE_LOG" ||
  fail "launchctl was called with: $(calls)"

case_name="no property list installed"
make_root
rm "$root/usr/local/share/quillon/LaunchAgents/$plist_name"
if run_postinstall 501 /; then fail "exit status 0"; fi
[ -z "$(calls)" ] || fail "launchctl was called with: $(calls)"

# The receipt lists folders as well as files, relative to the volume.
export FAKE_RECEIPT="$work/receipt"
cat >"$FAKE_RECEIPT" <<RECEIPT
Library
Library/LaunchAgents
Library/LaunchAgents/$plist_name
usr
usr/local
usr/local/bin
usr/local/bin/quillon
usr/local/bin/quillon-agent
usr/local/share/man/man1/quillon.1
usr/local/share/quillon
usr/local/share/quillon/LaunchAgents
usr/local/share/quillon/LaunchAgents/$plist_name
usr/local/share/quillon/agent_session.sh
usr/local/share/quillon/more
usr/local/share/quillon/more/deeper
usr/local/share/quillon/more/deeper/file
usr/local/share/quillon/uninstall.sh
RECEIPT

case_name="uninstalling"
make_root
FAKE_UID=501 QUILLON_ROOT="$root" "$root/usr/local/share/quillon/uninstall.sh" >"$work/out" 2>"$work/err" ||
  fail "exit status $?: $(cat "$work/err")"
expected="pkgutil[--files][app.quillon.agent.pkg]
[bootout][gui/501/$label]
pkgutil[--forget][app.quillon.agent.pkg]"
[ "$(calls)" = "$expected" ] || fail "the tools were called with: $(calls)"
left="$(cd "$root" && find . -mindepth 1 | sort | tr '\n' ' ')"
[ "$left" = "./Library ./Library/LaunchAgents ./Library/LaunchAgents/com.example.other.plist ./usr ./usr/local \
./usr/local/bin ./usr/local/bin/other-tool ./usr/local/share ./usr/local/share/man ./usr/local/share/man/man1 " ] ||
  fail "left: $left"

case_name="uninstalling without a receipt"
make_root
rm "$FAKE_RECEIPT"
if FAKE_UID=501 QUILLON_ROOT="$root" "$root/usr/local/share/quillon/uninstall.sh" >"$work/out" 2>"$work/err"; then
  fail "exit status 0"
fi
[ "$(calls)" = "pkgutil[--files][app.quillon.agent.pkg]" ] || fail "the tools were called with: $(calls)"
[ -f "$root/usr/local/bin/quillon" ] || fail "removed files all the same"
grep -q "no receipt of app.quillon.agent.pkg; nothing was removed" "$work/err" || fail "said: $(cat "$work/err")"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
rm -rf "$2"
echo "The package's scripts hold"
