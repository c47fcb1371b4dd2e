# Shared by the README's commands: package installation and configuration.

QUILLON_PACKAGES=(build-essential cmake pkg-config libicu-dev nlohmann-json3-dev libplist-dev
                  libgtest-dev libgmock-dev libbenchmark-dev)

quillon_install_packages() {
  local missing=()
  for package in "${QUILLON_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
}

# quillon_configure BUILD_DIR [CMAKE_ARGS...]
quillon_configure() {
  local build="$1"
  shift
  local strict=OFF
  [ "${CI:-}" = "true" ] && strict=ON
  cmake -S "$root" -B "$build" -DQUILLON_WARNINGS_AS_ERRORS="$strict" "$@" >/dev/null
}
