#!/usr/bin/env bash
# Long fuzzing runs: each fuzzer for SECONDS (default 3600) with JOBS parallel jobs (default 2),
# from the kept corpus in fuzz/corpus/<name> (our own files and minimised inputs) and, for the
# file fuzzer, copies of the sample files as extra seeds. New inputs go to a work corpus in the
# build folder; at the end it is minimised back into fuzz/corpus/<name>, except for the file
# fuzzer, whose inputs may stem from the sample files and so stay in the build folder.
# Each run's executions and findings are added to fuzz/runs.tsv.
# With --cores LIST (or TABROOK_FUZZ_CORES), the build, every fuzzing job, the minimising and the
# retries of timeouts run pinned to those cores (taskset -c LIST); JOBS is then per fuzzer, so
# fuzzers x JOBS should not exceed the cores given.
# Usage: scripts/fuzz_long.sh [--cores LIST] [SECONDS [JOBS [FUZZER...]]]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CORES="${TABROOK_FUZZ_CORES:-}"
if [ "${1:-}" = --cores ]; then
    CORES="${2:?--cores needs a core list, e.g. 2-5}"
    shift 2
fi
PINNED=()
[ -n "$CORES" ] && PINNED=(taskset -c "$CORES")
SECONDS_EACH="${1:-3600}"
JOBS="${2:-2}"
shift $(( $# > 2 ? 2 : $# )) || true
FUZZ_BUILD="${TABROOK_FUZZ_BUILD:-$ROOT/build-fuzz}"
FIXTURES="${TABROOK_FIXTURES_DIR:-$ROOT/../shared/fixtures/jet3}"
if [ -z "${TABROOK_FUZZ_NO_BUILD:-}" ]; then
    if [ -n "$CORES" ]; then
        TABROOK_JOBS="${TABROOK_JOBS:-$("${PINNED[@]}" nproc)}" TABROOK_FUZZ_BUILD="$FUZZ_BUILD" \
            "${PINNED[@]}" "$ROOT/scripts/fuzz_build.sh"
    else
        TABROOK_FUZZ_BUILD="$FUZZ_BUILD" "$ROOT/scripts/fuzz_build.sh"
    fi
fi

FUZZERS=("$@")
if [ ${#FUZZERS[@]} -eq 0 ]; then
    for binary in "$FUZZ_BUILD"/fuzz/fuzz_*; do
        [ -x "$binary" ] && FUZZERS+=("$(basename "$binary" | sed 's/^fuzz_//')")
    done
fi

run_one() {
    local name="$1" binary="$FUZZ_BUILD/fuzz/fuzz_$1"
    local work="$FUZZ_BUILD/work/$name" kept="$ROOT/fuzz/corpus/$name"
    local logs="$FUZZ_BUILD/logs/$name-$(date -u +%Y%m%dT%H%M%S)" seeds=()
    mkdir -p "$work" "$kept" "$logs" "$FUZZ_BUILD/findings/$name"
    seeds+=("$kept")
    if [ "$name" = open_file ] && [ -d "$FIXTURES" ]; then
        mkdir -p "$FUZZ_BUILD/seeds/open_file"
        cp -f "$FIXTURES"/*.mdb "$FUZZ_BUILD/seeds/open_file/"
        chmod u+w "$FUZZ_BUILD/seeds/open_file/"*
        seeds+=("$FUZZ_BUILD/seeds/open_file")
    fi
    local dict=()
    [ -f "$ROOT/fuzz/${name%%_*}.dict" ] && dict=(-dict="$ROOT/fuzz/${name%%_*}.dict")
    (cd "$logs" && "${PINNED[@]}" "$binary" -jobs="$JOBS" -workers="$JOBS" -max_total_time="$SECONDS_EACH" \
        -timeout=60 -rss_limit_mb=2560 -max_len=524288 -print_final_stats=1 \
        -artifact_prefix="$FUZZ_BUILD/findings/$name/" "${dict[@]}" "$work" "${seeds[@]}" \
        >/dev/null 2>&1 || true)
    local runs findings
    runs=$(cat "$logs"/fuzz-*.log 2>/dev/null | awk '/^stat::number_of_executed_units:/ { sum += $2 } END { print sum + 0 }')
    # A timeout or slow input that runs quickly on its own was the machine's load, not a finding.
    local artifact load=0 note=""
    for artifact in $(find "$FUZZ_BUILD/findings/$name" -maxdepth 1 -type f \( -name 'timeout-*' -o -name 'slow-unit-*' \) -newer "$logs"); do
        if "${PINNED[@]}" timeout 60 "$binary" -timeout=20 -rss_limit_mb=2560 "$artifact" >/dev/null 2>&1; then
            mkdir -p "$FUZZ_BUILD/findings/$name/load" && mv "$artifact" "$FUZZ_BUILD/findings/$name/load/"
            load=$((load + 1))
        fi
    done
    [ $load -eq 0 ] || note="$load timeouts of the machine load set aside (they run quickly alone)"
    findings=$(find "$FUZZ_BUILD/findings/$name" -maxdepth 1 -type f -newer "$logs" | wc -l)
    if [ "$name" != open_file ]; then
        local merged="$FUZZ_BUILD/merged/$name"
        rm -rf "$merged" && mkdir -p "$merged"
        "${PINNED[@]}" "$binary" -merge=1 -timeout=20 -rss_limit_mb=2560 "$merged" "$kept" "$work" >/dev/null 2>&1 &&
            rm -f "$kept"/* && cp "$merged"/* "$kept"/
    fi
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$(date -u +%Y-%m-%dT%H:%MZ)" "$name" "$JOBS" "$SECONDS_EACH" \
        "$runs" "$findings" "$note" >>"$ROOT/fuzz/runs.tsv"
    echo "$name: $runs executions in $JOBS jobs x $SECONDS_EACH s, $findings new findings (see $FUZZ_BUILD/findings/$name)"
}

[ -f "$ROOT/fuzz/runs.tsv" ] || printf 'date\tfuzzer\tjobs\tseconds\texecutions\tfindings\tnote\n' >"$ROOT/fuzz/runs.tsv"
for name in "${FUZZERS[@]}"; do run_one "$name" & done
wait
