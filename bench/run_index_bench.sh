#!/usr/bin/env bash
# The index benchmark side by side with SQLite in one run: each phase of tabrook-index-bench run
# alone (so that each process's peak memory is its own), Tabrook's and SQLite's in turn, REPEAT
# times (default 3); the fastest of each and their ratio are printed.
set -eu
bench="${1:?usage: run_index_bench.sh PATH/TO/tabrook-index-bench [ROWS] [REPEAT]}"
rows="${2:-1000000}"
repeat="${3:-3}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
run() { "$bench" --rows "$rows" --dir "$dir" --only "$1"; }
peak() { echo "$2" | sed -n "s/^peak memory/$1 peak memory/p"; }
seconds() { sed -n 's/.*: \([0-9.e+-]*\) s$/\1/p' | head -1; }
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
report() { awk -v w="$1" -v t="$2" -v s="$3" 'BEGIN { printf "%-28s tabrook %.3f s   sqlite %.3f s   ratio %.2f\n", w, t, s, t / s }'; }

insert_t="" insert_s="" long_t="" long_s="" text_t="" text_s="" unique_t="" unique_s=""
for i in $(seq 1 "$repeat"); do
  out=$(run tabrook-insert); peak tabrook-insert "$out"; insert_t=$(best "$insert_t" "$(echo "$out" | seconds)")
  out=$(run sqlite-insert); peak sqlite-insert "$out"; insert_s=$(best "$insert_s" "$(echo "$out" | seconds)")
  out=$(run tabrook-lookup)
  long_t=$(best "$long_t" "$(echo "$out" | grep Long | seconds)"); text_t=$(best "$text_t" "$(echo "$out" | grep Text | seconds)")
  out=$(run sqlite-lookup)
  long_s=$(best "$long_s" "$(echo "$out" | grep Long | seconds)"); text_s=$(best "$text_s" "$(echo "$out" | grep Text | seconds)")
  run prepare-plain > /dev/null
  out=$(run tabrook-unique-index); peak tabrook-unique-index "$out"; unique_t=$(best "$unique_t" "$(echo "$out" | seconds)")
  out=$(run sqlite-unique-index); peak sqlite-unique-index "$out"; unique_s=$(best "$unique_s" "$(echo "$out" | seconds)")
done
report "insert $rows rows" "$insert_t" "$insert_s"
report "lookups on the Long key" "$long_t" "$long_s"
report "lookups on the Text key" "$text_t" "$text_s"
report "unique index over the rows" "$unique_t" "$unique_s"
