#!/usr/bin/env bash
# Compaction of a generated database of MB megabytes (default 200) against cp of the same file, in
# one run: the file is made once, then cp and compaction alternate REPEAT times (default 3); the
# fastest of each and their ratio are printed (goal: compaction at most 3.0 times cp). INDEXED=1
# gives the table a primary key and a text index, which the compaction builds again.
set -eu
bench="${1:?usage: run_compact_bench.sh PATH/TO/tabrook-compact-bench [MB] [REPEAT]}"
mb="${2:-200}"
repeat="${3:-3}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$bench" --make "$dir/source.mdb" "$mb" ${INDEXED:+--indexed}
now() { date +%s.%N; }
best_cp=999999 best_compact=999999
for i in $(seq 1 "$repeat"); do
  rm -f "$dir/copy.mdb" "$dir/compacted.mdb"
  t0=$(now); cp "$dir/source.mdb" "$dir/copy.mdb"; sync "$dir/copy.mdb"; t1=$(now)
  "$bench" --compact "$dir/source.mdb" "$dir/compacted.mdb"
  t2=$(now)
  best_cp=$(echo "$t1 - $t0" | bc -l | awk -v b="$best_cp" '{print ($1 < b) ? $1 : b}')
  best_compact=$(echo "$t2 - $t1" | bc -l | awk -v b="$best_compact" '{print ($1 < b) ? $1 : b}')
done
echo "cp + sync: $best_cp s   compaction: $best_compact s   ratio: $(echo "$best_compact / $best_cp" | bc -l | cut -c1-5)"
