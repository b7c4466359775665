#!/usr/bin/env bash
# Configures and builds the fuzzers (fuzz/) in build-fuzz/ (or $TABROOK_FUZZ_BUILD) with clang,
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer. Installs clang when missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

FUZZ_BUILD="${TABROOK_FUZZ_BUILD:-$TABROOK_ROOT/build-fuzz}"
ensure_packages "${TABROOK_BASE_PACKAGES[@]}" clang libclang-rt-14-dev
cmake -S "$TABROOK_ROOT" -B "$FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=OFF -DTABROOK_FUZZ=ON -DTABROOK_SANITIZE=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON >/dev/null
cmake --build "$FUZZ_BUILD" -j"${TABROOK_JOBS:-$(nproc)}" --target fuzz_all
