#!/usr/bin/env bash
# Builds Tabrook and runs every test with CTest (labels unit, fixtures, interop, gui); exits with
# ctest's status. Installs missing packages, and mdb-reader for the interop tests. The gui tests
# run on Qt's offscreen platform; their smoke test starts the real program under Xvfb. With CI=true
# the suite runs again under ASan and UBSan, and the fuzzers get a short smoke run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

MDB_READER_VERSION=3.2.0
INTEROP_NODE="$TABROOK_BUILD/interop-node"

TABROOK_QT_PACKAGES=(qt6-base-dev qt6-wayland fonts-liberation xvfb xauth xdotool poppler-utils)
ensure_packages "${TABROOK_BASE_PACKAGES[@]}" mdbtools sqlite3 nodejs npm "${TABROOK_QT_PACKAGES[@]}"
export QT_QPA_PLATFORM=offscreen

# mdb-reader goes into build/interop-node/node_modules, never into the source tree.
installed_version() {
    node -p "require(process.argv[1]).version" "$INTEROP_NODE/node_modules/mdb-reader/package.json" 2>/dev/null || true
}
if [ "$(installed_version)" != "$MDB_READER_VERSION" ]; then
    mkdir -p "$INTEROP_NODE"
    npm install --prefix "$INTEROP_NODE" --no-save --no-package-lock --no-audit --no-fund \
        "mdb-reader@$MDB_READER_VERSION"
fi

configure_and_build
cd "$TABROOK_ROOT"
if [ "${CI:-}" != true ]; then
    exec ctest --test-dir build --output-on-failure -j"$(nproc)"
fi
# CI also runs the suite under the sanitizers and smoke runs of the fuzzers (scripts/ci_reliability.sh).
# Its sanitizer build uses clang, like the fuzzers: on two cores it builds in half the time g++ takes.
status=0
ctest --test-dir build --output-on-failure -j"$(nproc)" || status=1
CC=clang CXX=clang++ "$TABROOK_ROOT/scripts/ci_reliability.sh" || status=1
exit $status
