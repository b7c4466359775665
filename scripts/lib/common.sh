# Shared steps of scripts/run.sh and scripts/test.sh: install missing Debian packages,
# configure and build in build/. Sourced, not run; expects bash with set -euo pipefail.

TABROOK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
TABROOK_BUILD="$TABROOK_ROOT/build"
TABROOK_BASE_PACKAGES=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev
                       libbenchmark-dev libsqlite3-dev git)
export DEBIAN_FRONTEND=noninteractive
tabrook_apt_updated=""

# Runs a command as root: directly when root, else through sudo.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo env DEBIAN_FRONTEND=noninteractive "$@"
    else
        echo "error: installing packages needs root or sudo: $*" >&2
        exit 1
    fi
}

# True when the package is installed, or an installed package provides it
# (e.g. a nodejs build that bundles npm).
package_present() {
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ] && return 0
    dpkg-query -W -f='${db:Status-Status} ${Provides}\n' 2>/dev/null |
        awk -v wanted="$1" '$1 == "installed" { for (i = 2; i <= NF; i++) { gsub(/,/, "", $i); if ($i == wanted) found = 1 } }
                            END { exit !found }'
}

# Installs those of the given Debian packages that are missing; apt-get update runs once.
ensure_packages() {
    local missing=() package
    for package in "$@"; do
        package_present "$package" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing Debian packages: ${missing[*]}"
    if [ -z "$tabrook_apt_updated" ]; then
        as_root apt-get update
        tabrook_apt_updated=1
    fi
    as_root apt-get install -y "${missing[@]}"
}

# Configures build/ and builds the given targets (all when none), with every core.
configure_and_build() {
    cmake -S "$TABROOK_ROOT" -B "$TABROOK_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
    if [ $# -eq 0 ]; then
        cmake --build "$TABROOK_BUILD" -j"$(nproc)"
    else
        cmake --build "$TABROOK_BUILD" -j"$(nproc)" --target "$@"
    fi
}
