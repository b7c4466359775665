#!/usr/bin/env bash
# IN over an uncorrelated sub-query: SELECT Count(*) FROM A WHERE id IN (SELECT id FROM B) on two
# tables of N rows each (Long ids in shuffled order, half of A's ids in B, no index), run by
# tabrook-cli on a database of ours and by sqlite3 on the same rows; each the median of RUNS
# process runs, with the peak resident memory of that run (GNU time). QUERY runs another query
# on the same tables instead, e.g. the join no index serves:
#   QUERY="SELECT Count(*) FROM A INNER JOIN B ON A.id = B.id" bench/run_in_subquery_bench.sh
#
# usage: bench/run_in_subquery_bench.sh [N]...   (default 100000 1000000)
# environment: BUILD_DIR (default <repo>/build), RUNS (default 5), WORK (default a new temporary
#   folder, removed at the end; a given one is kept and its databases are reused), QUERY
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
cli=${BUILD_DIR:-$repo/build}/tools/tabrook-cli
runs=${RUNS:-5}
[[ $# -gt 0 ]] || set -- 100000 1000000
[[ -x $cli ]] || { echo "missing $cli: build the tabrook-cli target" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "sqlite3 is not installed" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "GNU time (/usr/bin/time) is not installed" >&2; exit 2; }

if [[ -n ${WORK:-} ]]; then
    work=$WORK
    mkdir -p "$work"
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
query=${QUERY:-"SELECT Count(*) FROM A WHERE id IN (SELECT id FROM B)"}

# Prints "seconds peak-KiB" of the median run (by time) of the command.
median_run() {
    local lines=()
    for ((r = 0; r < runs; r++)); do
        lines+=("$( { /usr/bin/time -f "%e %M" "$@" >/dev/null; } 2>&1 | tail -1)")
    done
    printf '%s\n' "${lines[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

for n in "$@"; do
    mdb=$work/in$n.mdb
    db=$work/in$n.sqlite
    if [[ ! -f $mdb || ! -f $db ]]; then
        rm -f "$mdb" "$db"
        for table in A B; do
            python3 - "$n" "$table" >"$work/$table$n.csv" <<'PY'
import random, sys
n, table = int(sys.argv[1]), sys.argv[2]
ids = list(range(n // 2 if table == "B" else 0, n + (n // 2 if table == "B" else 0)))
random.Random(7 if table == "A" else 11).shuffle(ids)
print("id,v")
for i in ids:
    print(f"{i},{i % 97}")
PY
        done
        "$cli" create "$mdb" >/dev/null
        "$cli" import --types Long,Long "$mdb" A "$work/A$n.csv" >/dev/null
        "$cli" import --types Long,Long "$mdb" B "$work/B$n.csv" >/dev/null
        sqlite3 "$db" "CREATE TABLE A (id INTEGER, v INTEGER); CREATE TABLE B (id INTEGER, v INTEGER);"
        sqlite3 "$db" ".mode csv" ".import --skip 1 $work/A$n.csv A" ".import --skip 1 $work/B$n.csv B"
    fi
    ours=$("$cli" sql "$mdb" "$query" | tail -1)
    theirs=$(sqlite3 "$db" "$query")
    [[ $ours == "$theirs" ]] || echo "counts differ: tabrook $ours, sqlite $theirs" >&2
    read -r t_s t_kb <<<"$(median_run "$cli" sql "$mdb" "$query")"
    read -r s_s s_kb <<<"$(median_run sqlite3 "$db" "$query")"
    printf '%s rows each, count %s: tabrook %s s (%s MiB), sqlite3 %s s (%s MiB)\n' \
        "$n" "$ours" "$t_s" "$((t_kb / 1024))" "$s_s" "$((s_kb / 1024))"
done
