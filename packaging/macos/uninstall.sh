#!/bin/bash
# Removes what the Quillon package installed: stops the agent for the person
# at the console (launchd stops it for others at their logout), then removes
# every file of the package's receipt (the executables, the manual pages,
# the property lists, this script) and forgets the receipt. Each person's
# settings and activity log stay in their ~/Library/Application
# Support/Quillon.
#
# Usage: sudo /usr/local/share/quillon/uninstall.sh
set -u

here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=packaging/macos/agent_session.sh
. "$here/agent_session.sh"

if [ "$(id -u)" -ne 0 ] && [ -z "$quillon_root" ]; then
  echo "uninstall.sh: run it as root: sudo $0" >&2
  exit 2
fi
if ! files="$("$quillon_pkgutil" --files "$quillon_package_id" 2>/dev/null)"; then
  echo "uninstall.sh: macOS has no receipt of $quillon_package_id; nothing was removed" >&2
  exit 1
fi

if label="$(quillon_label)" && uid="$(quillon_console_uid)"; then
  "$quillon_launchctl" bootout "gui/$uid/$label" >/dev/null 2>&1 || true
fi

# The receipt lists folders too (usr, usr/local/bin, Library/LaunchAgents):
# only the package's files go, and then the folders that are its own, the
# deepest first, when nothing else is left in them.
while IFS= read -r file; do
  [ -n "$file" ] || continue
  path="$quillon_root/$file"
  if [ -f "$path" ] || [ -L "$path" ]; then rm -f "$path"; fi
done <<<"$files"
while IFS= read -r folder; do
  [ -d "$quillon_root/$folder" ] && rmdir "$quillon_root/$folder" 2>/dev/null
done < <(grep -E '^usr/local/share/quillon(/|$)' <<<"$files" | sort -r)

"$quillon_pkgutil" --forget "$quillon_package_id" >/dev/null
echo "uninstall.sh: removed $quillon_package_id"
