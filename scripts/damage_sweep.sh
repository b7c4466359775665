#!/usr/bin/env bash
# The full damage sweep: every page of every sample file and of a larger file of ours zeroed,
# filled with noise and with FLIPS single bits flipped (default 8), each read, checked and
# repaired. Runs in the build folder ($TABROOK_DAMAGE_BUILD or build/), built first, and prints
# the figures of each file. Usage: scripts/damage_sweep.sh [FLIPS]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TABROOK_DAMAGE_BUILD:-$ROOT/build}"
if [ -z "${TABROOK_DAMAGE_NO_BUILD:-}" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
    cmake --build "$BUILD" -j"${TABROOK_JOBS:-$(nproc)}" --target tabrook_damage_sweep
fi
export TABROOK_DAMAGE_STRIDE=1 TABROOK_DAMAGE_FLIPS="${1:-8}"
[ -d /dev/shm ] && export TMPDIR=/dev/shm
ctest --test-dir "$BUILD" -R '^Files/DamageSweep\.' -j"${TABROOK_JOBS:-4}" --output-on-failure -V |
    grep -E 'damage figures|tests passed|tests failed|Failure|HANG' 
