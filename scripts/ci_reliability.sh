#!/usr/bin/env bash
# CI's reliability steps, run by scripts/test.sh when CI=true after the suite in build/: the whole
# suite again in build-sanitize/ with AddressSanitizer and UndefinedBehaviorSanitizer (its crash
# label is the crash-test smoke: a few dozen kills and a sparse damage sweep), then a short smoke
# run of every fuzzer (about a minute in all). Prints the time of each step; exits non-zero
# when any step fails. With the argument fuzz-smoke only the fuzzer build and the smoke run;
# TABROOK_FUZZ_BUILD names the fuzzers' folder (default build-fuzz/).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

SANITIZE_BUILD="$TABROOK_ROOT/build-sanitize"
FUZZ_BUILD="${TABROOK_FUZZ_BUILD:-$TABROOK_ROOT/build-fuzz}"
ONLY="${1:-}"
FUZZ_SECONDS_IN_ALL="${TABROOK_FUZZ_SMOKE_SECONDS:-60}"
ensure_packages clang libclang-rt-14-dev
status=0

step_started=0
step() {
    step_started=$(date +%s)
    echo "== $1"
}
step_done() {
    echo "== $1: $(( $(date +%s) - step_started )) s"
}

sanitizer_steps() {
    step "sanitizer build"
    cmake -S "$TABROOK_ROOT" -B "$SANITIZE_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
        -DTABROOK_SANITIZE=ON -DTABROOK_BENCH=OFF -DTABROOK_MDB_READER_MODULES="$TABROOK_BUILD/interop-node/node_modules" >/dev/null
    cmake --build "$SANITIZE_BUILD" -j"$(nproc)" || status=1
    step_done "sanitizer build"

    if [ $status -eq 0 ]; then
        step "suite under ASan and UBSan"
        # Leaks are findings too; an undefined behaviour stops the test that meets it.
        ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:check_initialization_order=1" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        LSAN_OPTIONS="suppressions=$TABROOK_ROOT/scripts/lsan_suppressions.txt" \
            ctest --test-dir "$SANITIZE_BUILD" --output-on-failure -j"$(nproc)" || status=1
        step_done "suite under ASan and UBSan"
    fi
}
[ "$ONLY" = fuzz-smoke ] || sanitizer_steps

step "fuzzer build"
TABROOK_FUZZ_BUILD="$FUZZ_BUILD" "$TABROOK_ROOT/scripts/fuzz_build.sh" >/dev/null || status=1
step_done "fuzzer build"

step "fuzz smoke"
fuzzers=("$FUZZ_BUILD"/fuzz/fuzz_*)
each=$(( FUZZ_SECONDS_IN_ALL / ${#fuzzers[@]} ))
smoke="$FUZZ_BUILD/smoke"
for binary in "${fuzzers[@]}"; do
    [ -x "$binary" ] || continue
    name="$(basename "$binary" | sed 's/^fuzz_//')"
    rm -rf "$smoke/$name" && mkdir -p "$smoke/$name"
    dict=()
    [ -f "$TABROOK_ROOT/fuzz/${name%%_*}.dict" ] && dict=(-dict="$TABROOK_ROOT/fuzz/${name%%_*}.dict")
    # The kept corpus is only read: new inputs go to a scratch folder.
    if (cd "$smoke/$name" && "$binary" -max_total_time="$each" -timeout=60 -rss_limit_mb=2560 \
            -print_final_stats=1 "${dict[@]}" "$smoke/$name" "$TABROOK_ROOT/fuzz/corpus/$name" >log 2>&1); then
        echo "fuzz_$name: $(awk '/^stat::number_of_executed_units:/ { print $2 }' "$smoke/$name/log") executions, no finding"
    else
        echo "fuzz_$name: FINDING"
        tail -n 40 "$smoke/$name/log"
        status=1
    fi
done
step_done "fuzz smoke"
exit $status
