#!/usr/bin/env bash
# The long crash run: the kill test with KILLS kills (default 1000) from SEED (default: the
# time), in the build folder ($TABROOK_CRASH_BUILD or build/), built first. Prints the figures
# (kills, journals rolled back, transactions committed and rolled back) and exits non-zero on
# any corrupt file or lost transaction. Usage: scripts/crash_long.sh [KILLS [SEED]]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TABROOK_CRASH_BUILD:-$ROOT/build}"
KILLS="${1:-1000}"
SEED="${2:-$(date +%s)}"
if [ -z "${TABROOK_CRASH_NO_BUILD:-}" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
    cmake --build "$BUILD" -j"${TABROOK_JOBS:-$(nproc)}" --target tabrook_crash_tests
fi
echo "crash run: $KILLS kills, seed $SEED, build $BUILD"
TABROOK_CRASH_KILLS="$KILLS" TABROOK_CRASH_SEED="$SEED" \
    "$BUILD/tests/crash/tabrook_crash_tests" --gtest_filter='CrashKill.*'
