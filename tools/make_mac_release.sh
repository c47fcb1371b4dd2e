#!/usr/bin/env bash
# Makes the release archive from a finished build: the two executables, the
# manual pages and the per-user property list as `cmake --install` puts
# them under /usr/local (so the property list names
# /usr/local/bin/quillon-agent), the application bundle's property list, and
# a short install text. Writes OUT_DIR/quillon-VERSION-macos.tar.gz; tar
# keeps the executables' modes, which a zip of the files would lose.
#
# On a Mac it also writes OUT_DIR/quillon-VERSION-macos.pkg, the installer
# package for deployment tools: the same executables and pages, the
# per-user property list in /Library/LaunchAgents as well (launchd loads it
# for every person at login), the uninstaller in
# /usr/local/share/quillon, and packaging/macos/postinstall, which starts
# the agent for the person logged in. pkgbuild makes the component package
# (owned by root:wheel, as launchd wants of /Library/LaunchAgents), and
# productbuild wraps it in the distribution package that management
# services install.
#
# Usage: tools/make_mac_release.sh BUILD_DIR OUT_DIR
set -euo pipefail

[ $# -eq 2 ] || { echo "Usage: tools/make_mac_release.sh BUILD_DIR OUT_DIR" >&2; exit 2; }
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "$1" && pwd)"
mkdir -p "$2"
out="$(cd "$2" && pwd)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || { echo "make_mac_release: no project version in $build/CMakeCache.txt" >&2; exit 1; }
name="quillon-$version-macos"

staged="$(mktemp -d)"
trap 'rm -rf "$staged"' EXIT
DESTDIR="$staged" cmake --install "$build" --prefix /usr/local >/dev/null
installed="$staged/usr/local"

package="$out/$name"
rm -rf "$package" "$package.tar.gz"
mkdir -p "$package/usr/local/bin" "$package/usr/local/share" "$package/bundle"
cp "$installed/bin/quillon-agent" "$installed/bin/quillon" "$package/usr/local/bin/"
cp -R "$installed/share/man" "$installed/share/quillon" "$package/usr/local/share/"
cp "$root/agent/bundle/app.quillon.agent.plist" "$package/bundle/"
sed "s/@VERSION@/$version/g" "$root/agent/INSTALL-macos.txt" >"$package/INSTALL.txt"
tar -czf "$package.tar.gz" -C "$out" "$name"
echo "make_mac_release: $package.tar.gz"
tar -tzf "$package.tar.gz"

if ! command -v pkgbuild >/dev/null; then
  echo "make_mac_release: no pkgbuild here (it comes with macOS); no installer package"
  exit 0
fi
# shellcheck source=packaging/macos/agent_session.sh
. "$root/packaging/macos/agent_session.sh"
plists=("$installed"/share/quillon/LaunchAgents/*.plist)
[ ${#plists[@]} -eq 1 ] || { echo "make_mac_release: not one property list in share/quillon/LaunchAgents" >&2; exit 1; }
payload="$staged/payload"
scripts="$staged/scripts"
mkdir -p "$payload/usr/local/share" "$payload/Library/LaunchAgents" "$scripts"
cp -R "$package/usr/local/bin" "$payload/usr/local/"
cp -R "$package/usr/local/share/man" "$package/usr/local/share/quillon" "$payload/usr/local/share/"
cp "${plists[0]}" "$payload/Library/LaunchAgents/"
cp "$root/packaging/macos/uninstall.sh" "$root/packaging/macos/agent_session.sh" "$payload/usr/local/share/quillon/"
cp "$root/packaging/macos/postinstall" "$root/packaging/macos/agent_session.sh" "$scripts/"
chmod 755 "$scripts/postinstall" "$payload/usr/local/share/quillon/uninstall.sh"
chmod 644 "$payload/Library/LaunchAgents/"*.plist
pkgbuild --root "$payload" --identifier "$quillon_package_id" --version "$version" --scripts "$scripts" \
  --install-location / --ownership recommended "$staged/component.pkg"
productbuild --package "$staged/component.pkg" "$package.pkg"
echo "make_mac_release: $package.pkg"
pkgutil --payload-files "$staged/component.pkg"
