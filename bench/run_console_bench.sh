#!/usr/bin/env bash
# The SQL console's Return SQL on a table of ROWS rows (default 1,000,000) and Compress Database of
# a file of MB megabytes (default 200) end to end, against cp + sync of the same file.
#   [REPEAT=3] run_console_bench.sh BUILD_DIR [ROWS] [MB]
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
sync  # the made file on disk before anything is timed
best_cp=999999 best_same=999999 best_other=999999
for i in $(seq 1 "${REPEAT:-3}"); do
  rm -f "$dir/copy.mdb"
  t0=$(now); cp "$dir/source.mdb" "$dir/copy.mdb"; sync "$dir/copy.mdb"; t1=$(now)
  # The temporary file beside the database: renamed over it.
  cp "$dir/source.mdb" "$dir/work.mdb"; sync
  t2=$(now); "$bench" --compress "$dir/work.mdb" "$dir/pelko1.tmp"; t3=$(now)
  # The temporary file on another file system: copied beside the database, flushed, renamed.
  cp "$dir/source.mdb" "$dir/work.mdb"; sync
  t4=$(now); "$bench" --compress "$dir/work.mdb" "$other/pelko1.tmp"; t5=$(now)
  best_cp=$(echo "$t1 - $t0" | bc -l | awk -v b="$best_cp" '{print ($1 < b) ? $1 : b}')
  best_same=$(echo "$t3 - $t2" | bc -l | awk -v b="$best_same" '{print ($1 < b) ? $1 : b}')
  best_other=$(echo "$t5 - $t4" | bc -l | awk -v b="$best_other" '{print ($1 < b) ? $1 : b}')
done
echo "cp + sync: $best_cp s (fastest of ${REPEAT:-3})"
echo "Compress Database, whole process, temporary file beside the database: $best_same s" \
     "(ratio $(echo "$best_same / $best_cp" | bc -l | cut -c1-5))"
echo "Compress Database, whole process, temporary file on another file system: $best_other s" \
     "(ratio $(echo "$best_other / $best_cp" | bc -l | cut -c1-5))"
