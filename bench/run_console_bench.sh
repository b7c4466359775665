#!/usr/bin/env bash
# The SQL console's Return SQL on a table of ROWS rows (default 1,000,000) and Compress Database of
# a file of MB megabytes (default 200) end to end, against cp + sync of the same file.
#   run_console_bench.sh BUILD_DIR [ROWS] [MB]
set -eu
build="${1:?usage: run_console_bench.sh BUILD_DIR [ROWS] [MB]}"
rows="${2:-1000000}"
mb="${3:-200}"
bench="$build/bench/tabrook-console-bench"
maker="$build/bench/tabrook-compact-bench"
dir="$(mktemp -d)"
# The program's folder on another file system (tmpfs), where the compacted file is copied over.
other="$(mktemp -d -p "${OTHER_FS:-/dev/shm}")"
trap 'rm -rf "$dir" "$other"' EXIT
now() { date +%s.%N; }

"$bench" --make "$dir/big.mdb" "$rows"
half=$((rows / 2))
"$bench" --return "$dir/big.mdb" "SELECT * FROM [Big] WHERE [Id] > $half AND [Id] <= $((half + 2000))"
"$bench" --return "$dir/big.mdb" "SELECT * FROM [Big] WHERE [Amount] < 274"
"$bench" --return "$dir/big.mdb" "SELECT TOP 2000 * FROM [Big] ORDER BY [Name]"
"$bench" --return "$dir/big.mdb" "SELECT * FROM [Big]"

"$maker" --make "$dir/source.mdb" "$mb"
cp "$dir/source.mdb" "$dir/work.mdb"
t0=$(now); cp "$dir/source.mdb" "$dir/copy.mdb"; sync "$dir/copy.mdb"; t1=$(now)
# The temporary file beside the database: renamed over it.
"$bench" --compress "$dir/work.mdb" "$dir/pelko1.tmp"
t2=$(now)
cp "$dir/source.mdb" "$dir/work.mdb"
t3=$(now)
"$bench" --compress "$dir/work.mdb" "$other/pelko1.tmp"
t4=$(now)
echo "cp + sync: $(echo "$t1 - $t0" | bc -l | cut -c1-6) s"
echo "Compress Database, whole process: $(echo "$t2 - $t1" | bc -l | cut -c1-6) s" \
     "(ratio $(echo "($t2 - $t1) / ($t1 - $t0)" | bc -l | cut -c1-5))"
echo "Compress Database, temporary file on another file system: $(echo "$t4 - $t3" | bc -l | cut -c1-6) s"
