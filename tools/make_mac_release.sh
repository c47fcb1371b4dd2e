#!/usr/bin/env bash
# Makes the release archive from a finished build: the two executables, the
# manual pages and the per-user property list as `cmake --install` puts
# them under /usr/local (so the property list names
# /usr/local/bin/quillon-agent), the application bundle's property list, and
# a short install text. Writes OUT_DIR/quillon-VERSION-macos.tar.gz; tar
# keeps the executables' modes, which a zip of the files would lose.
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
