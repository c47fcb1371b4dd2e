# Shared by the README's commands: package installation and configuration.

QUILLON_PACKAGES=(build-essential cmake ccache pkg-config tzdata libicu-dev nlohmann-json3-dev libplist-dev libcli11-dev
                  libgtest-dev libgmock-dev libbenchmark-dev)
# libFuzzer needs clang; Debian 12's clang 16 is the first that compiles
# the C++23 library with libstdc++ 12.
QUILLON_FUZZ_PACKAGES=(clang-16 libclang-rt-16-dev)
# The test command compiles the macOS sources with clang 16 against the
# declarations in tests/macos_sdk (tools/check_macos_sources.sh), builds the
# whole project and its suite with clang 16 and libc++ (GoogleTest from the
# sources of Debian's googletest, since libgtest is built for libstdc++),
# and checks every source of the Mac build against a copy of libc++'s
# headers with Apple's availability markup (tools/check_apple_libcxx.sh).
QUILLON_MACOS_CHECK_PACKAGES=(clang-16 libc++-16-dev libc++abi-16-dev googletest)
# Apple's open-source Core Foundation builds with clang 16 and ICU, its
# sanitized variant with clang's runtime (tools/check_corefoundation.sh).
QUILLON_COREFOUNDATION_PACKAGES=(clang-16 libclang-rt-16-dev libicu-dev tzdata)
# The shells whose completions the suite runs.
QUILLON_SHELL_PACKAGES=(bash zsh fish)
# What runs the JSON Schemas of the store's records in the suite
# (tests/store/schemas_test.py): Debian 12's is 4.10, with drafts up to
# 2020-12.
QUILLON_SCHEMA_PACKAGES=(python3-jsonschema)
# What checks the Mac package's shell scripts (packaging/macos) beyond
# bash -n.
QUILLON_SCRIPT_CHECK_PACKAGES=(shellcheck)

# quillon_install_packages [EXTRA_PACKAGES...]
quillon_install_packages() {
  local missing=()
  for package in "${QUILLON_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
}

# quillon_configure BUILD_DIR [CMAKE_ARGS...]: the project in $root.
quillon_configure() {
  quillon_configure_source "$root" "$@"
}

# quillon_configure_source SOURCE_DIR BUILD_DIR [CMAKE_ARGS...]
quillon_configure_source() {
  local source="$1" build="$2"
  shift 2
  local strict=OFF
  [ "${CI:-}" = "true" ] && strict=ON
  cmake -S "$source" -B "$build" -DQUILLON_WARNINGS_AS_ERRORS="$strict" "$@" >/dev/null
}

# ccache keys its cache on paths below the checkout relative to the build
# folder, so that two checkouts share what each compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"

# Sanitizer settings for every sanitized run: stop at the first report,
# with a stack, and look for leaks too.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
