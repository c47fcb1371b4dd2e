# shellcheck shell=bash disable=SC2034
# (SC2034: the names below are for the scripts that source this file.)
# What the package's scripts share: the package's identifier, where it puts
# things, the agent's label and the person at the console. Sourced by
# postinstall (from the package's scripts) and uninstall.sh (from
# /usr/local/share/quillon, where the package installs both), and by
# tools/make_mac_release.sh for the identifier.
#
# The root and the tools are the system's unless the environment names
# others, as the tests do (QUILLON_ROOT, QUILLON_LAUNCHCTL, QUILLON_STAT,
# QUILLON_PKGUTIL, QUILLON_CONSOLE).

# The package's identifier, under which macOS keeps its receipt.
quillon_package_id="app.quillon.agent.pkg"

quillon_root="${QUILLON_ROOT:-}"
quillon_launchctl="${QUILLON_LAUNCHCTL:-/bin/launchctl}"
quillon_stat="${QUILLON_STAT:-/usr/bin/stat}"
quillon_pkgutil="${QUILLON_PKGUTIL:-/usr/sbin/pkgutil}"
quillon_console="${QUILLON_CONSOLE:-/dev/console}"
quillon_prefix="$quillon_root/usr/local"
quillon_agents="$quillon_root/Library/LaunchAgents"

# The agent's label: the name of the one property list that the build
# installs in share/quillon/LaunchAgents, the same that `quillon register`
# copies, so that the label is written in one place.
quillon_label() {
  local plists=("$quillon_prefix"/share/quillon/LaunchAgents/*.plist)
  [ ${#plists[@]} -eq 1 ] && [ -f "${plists[0]}" ] || return 1
  basename "${plists[0]}" .plist
}

# The user ID of the person logged in at the console, who owns
# /dev/console; fails when nobody is (the login window's console is root's).
quillon_console_uid() {
  local uid
  uid="$("$quillon_stat" -f %u "$quillon_console" 2>/dev/null)" || return 1
  [[ "$uid" =~ ^[0-9]+$ ]] && [ "$uid" -ne 0 ] || return 1
  echo "$uid"
}
