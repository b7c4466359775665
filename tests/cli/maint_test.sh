#!/usr/bin/env bash
# tabrook-cli check / compact / repair on a database of its own: a clean file checks clean, a cut
# one is reported (all lines, or the count with --quiet) and exits 1; compact keeps the rows and
# refuses an existing destination; repair leaves a file that checks clean and keeps a backup.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"

db="$dir/items.mdb"
"$cli" create "$db" >/dev/null || fail "create"
{ echo "name,qty"; for i in $(seq 1 400); do echo "item $i,$i"; done; } >"$dir/items.csv"
"$cli" import "$db" Items "$dir/items.csv" >/dev/null || fail "import"

expect_eq "$("$cli" check "$db")" "no problems" "check of a clean file"
"$cli" check "$db" >/dev/null || fail "check of a clean file exits non-zero"
expect_eq "$("$cli" check --quiet "$db")" "0 problems" "quiet check of a clean file"

"$cli" compact "$db" "$dir/compact.mdb" >/dev/null || fail "compact"
expect_eq "$("$cli" export "$dir/compact.mdb" Items)" "$("$cli" export "$db" Items)" "compacted rows"
expect_eq "$("$cli" check "$dir/compact.mdb")" "no problems" "check of the compacted file"
"$cli" compact "$db" "$dir/compact.mdb" >/dev/null 2>"$dir/err" && fail "compact over an existing file"
grep -q "^error 3204:" "$dir/err" || fail "3204 for an existing destination: $(cat "$dir/err")"

cut="$dir/cut.mdb"
cp "$db" "$cut"
truncate -s $(( $(stat -c %s "$db") - 2048 )) "$cut"
"$cli" check "$cut" >"$dir/out"
expect_eq "$?" "1" "exit status of check on a cut file"
grep -q "past the end of the file" "$dir/out" || fail "the cut is not named: $(cat "$dir/out")"
quiet="$("$cli" check --quiet "$cut")"
[[ "$quiet" =~ ^[1-9][0-9]*\ problems?$ ]] || fail "quiet check prints only the count: [$quiet]"

"$cli" repair "$cut" >"$dir/out" || fail "repair: $(cat "$dir/out")"
grep -q "^table \"Items\": [0-9]* rows kept" "$dir/out" || fail "repair report: $(cat "$dir/out")"
[ -f "$cut.bak" ] || fail "no backup kept"
cmp -s "$cut.bak" <(head -c $(( $(stat -c %s "$db") - 2048 )) "$db") || fail "the backup is not the original"
expect_eq "$("$cli" check "$cut")" "no problems" "check after repair"

finish "cli check/compact/repair"
