#!/usr/bin/env bash
# Full-scan benchmark: tabrook-cli export and tabrook-scan-bench against mdb-export on the same
# file and table, each timed as a whole process; then the scan looped in one process (per-row cost).
#
# usage: bench/run_scan_bench.sh [FILE TABLE]...
#   default cases: the fixture table with the most rows and the one with the most data.
# environment: BUILD_DIR (default <repo>/build-bench), RUNS (process runs per command, default 30),
#   REPEAT (passes of the in-process loop, default 2000), FIXTURES (default <repo>/../shared/fixtures/jet3)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${BUILD_DIR:-$repo/build-bench}
runs=${RUNS:-30}
repeat=${REPEAT:-2000}
fixtures=${FIXTURES:-$repo/../shared/fixtures/jet3}
cli=$build/tools/tabrook-cli
scan=$build/bench/tabrook-scan-bench

if [[ $# -eq 0 ]]; then
    set -- "$fixtures/compIndexTestV1997.mdb" Table1 "$fixtures/test2V1997.mdb" MSP_PROJECTS
fi
if (( $# % 2 )); then
    echo "usage: $0 [FILE TABLE]..." >&2
    exit 2
fi
for tool in "$cli" "$scan"; do
    [[ -x $tool ]] || { echo "missing $tool: build with cmake --build $build" >&2; exit 2; }
done
command -v mdb-export >/dev/null || { echo "mdb-export is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Wall-clock now in nanoseconds, without starting a process where bash can tell the time itself.
now_ns() {
    if [[ -n ${EPOCHREALTIME:-} ]]; then
        local t=${EPOCHREALTIME/[.,]/}
        echo $((10#$t * 1000))
    else
        date +%s%N
    fi
}

# Times the commands named in `names` (each an array cmd_<name>), RUNS runs each, output
# discarded; sets lo[<name>] and mid[<name>] to the minimum and median in milliseconds. Without
# hyperfine the runs go round-robin so that a change in the machine's load hits every command alike.
time_commands() {
    local name i start end
    if command -v hyperfine >/dev/null; then
        local csv=$work/hyperfine.csv args=()
        for name in "${names[@]}"; do
            local -n cmd=cmd_${name//-/_}
            args+=("$(printf '%q ' "${cmd[@]}")")
        done
        hyperfine -N --warmup 3 --runs "$runs" --export-csv "$csv" --style none "${args[@]}" >/dev/null
        # columns: command,mean,stddev,median,user,system,min,max (seconds), one row a command
        i=0
        while IFS=, read -r _ _ _ median _ _ min _; do
            name=${names[i++]}
            lo[$name]=$(awk -v v="$min" 'BEGIN { printf "%.2f", v * 1000 }')
            mid[$name]=$(awk -v v="$median" 'BEGIN { printf "%.2f", v * 1000 }')
        done < <(tail -n +2 "$csv")
        return
    fi
    for name in "${names[@]}"; do
        local -n cmd=cmd_${name//-/_}
        "${cmd[@]}" >/dev/null 2>&1  # warm the page cache and the loader
        : >"$work/samples.$name"
    done
    for ((i = 0; i < runs; i++)); do
        for name in "${names[@]}"; do
            local -n cmd=cmd_${name//-/_}
            start=$(now_ns)
            "${cmd[@]}" >/dev/null
            end=$(now_ns)
            echo $((end - start)) >>"$work/samples.$name"
        done
    done
    for name in "${names[@]}"; do
        read -r lo[$name] mid[$name] < <(sort -n "$work/samples.$name" |
            awk '{ v[NR] = $1 } END { printf "%.2f %.2f\n", v[1] / 1e6, v[int((NR + 1) / 2)] / 1e6 }')
    done
}

timer=$(command -v hyperfine >/dev/null && echo "hyperfine -N" || echo "shell loop")
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'),"\
     "$(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"
echo "timer: $timer, $runs runs per command; in-process loop: $repeat passes"

while (( $# )); do
    source_file=$1 table=$2
    shift 2
    copy=$work/$(basename "$source_file")
    cp "$source_file" "$copy"
    chmod u+w "$copy"

    rows=$("$scan" "$copy" "$table" | awk '/ rows x / { print $3 }')
    echo
    echo "== $(basename "$source_file") $table: $rows rows"
    if command -v mdb-count >/dev/null && [[ $(mdb-count "$copy" "$table") != "$rows" ]]; then
        echo "warning: mdb-count counts $(mdb-count "$copy" "$table") rows"
    fi

    names=(true tabrook-cli scan-bench mdb-export)
    cmd_true=(/bin/true)
    cmd_tabrook_cli=("$cli" export "$copy" "$table")
    cmd_scan_bench=("$scan" "$copy" "$table")
    cmd_mdb_export=(mdb-export "$copy" "$table")
    declare -A lo=() mid=()
    time_commands
    printf '%-36s %8s %10s\n' "whole process" "min ms" "median ms"
    printf '%-36s %8s %10s\n' "/bin/true (process start floor)" "${lo[true]}" "${mid[true]}"
    printf '%-36s %8s %10s\n' "tabrook-cli export" "${lo[tabrook-cli]}" "${mid[tabrook-cli]}"
    printf '%-36s %8s %10s\n' "tabrook-scan-bench (1 pass)" "${lo[scan-bench]}" "${mid[scan-bench]}"
    printf '%-36s %8s %10s\n' "mdb-export" "${lo[mdb-export]}" "${mid[mdb-export]}"
    awk -v a="${mid[tabrook-cli]}" -v c="${mid[scan-bench]}" -v b="${mid[mdb-export]}" -v f="${mid[true]}" 'BEGIN {
        printf "median time / mdb-export: export %.2f, scan %.2f (goal: at most 0.50)\n", a / b, c / b
        if (b > f) printf "same, process start floor taken off: export %.2f, scan %.2f\n", (a - f) / (b - f), (c - f) / (b - f)
    }'

    echo "-- in one process, $repeat passes, reopening the database each pass:"
    "$scan" "$copy" "$table" --repeat "$repeat" | sed 's/^/   /'
    echo "-- in one process, $repeat passes, database kept open:"
    "$scan" "$copy" "$table" --repeat "$repeat" --keep-open | sed 's/^/   /'
    unset lo mid
done
