#!/usr/bin/env bash
# tabrook-cli sql -f: a script split at the ";" outside texts, dates and bracketed
# names; each statement its own transaction, the first error stopping the run with its line; the
# tool's refusals and exit codes; every verb's --help.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"

db="$dir/q.mdb"
"$cli" create "$db" >/dev/null || fail "create"
cat >"$dir/script.sql" <<'SQL'
CREATE TABLE [My; Table] (id COUNTER CONSTRAINT pk PRIMARY KEY, name TEXT(20), born DATETIME);
INSERT INTO [My; Table] (name, born) VALUES ('a;b', #12/31/1999#);
INSERT INTO [My; Table] (name) VALUES ("x"";y");
SELECT * FROM [My; Table] ORDER BY id;
SQL
expect_eq "$("$cli" sql -f "$dir/script.sql" "$db")" "$(printf '0 rows affected\n1 rows affected\n1 rows affected\nid,name,born\n1,"a;b","1999-12-31 00:00:00"\n2,"x"";y",')" "a script's statements and rows"

printf "UPDATE [My; Table] SET name = 'c' WHERE id = 1;\nSELECT nothing FROM nowhere;\nDELETE FROM [My; Table];\n" |
    "$cli" sql -f - "$db" >"$dir/out" 2>"$dir/err"
expect_eq "$?" "1" "exit status of a script that fails"
grep -q '^error 3078: .*line 2 of standard input' "$dir/err" || fail "the failing statement's line: $(cat "$dir/err")"
expect_eq "$("$cli" sql "$db" "SELECT name FROM [My; Table] ORDER BY id")" "$(printf 'name\n"c"\n"x"";y"')" "statements before the error kept, none after it run"

"$cli" sql "$db" "SELEC * FROM x" >/dev/null 2>"$dir/err"
expect_eq "$?" "1" "exit status of bad SQL"
grep -q '^error 3129: ' "$dir/err" || fail "bad SQL: $(cat "$dir/err")"
"$cli" sql "$db" "UPDATE [My; Table] SET id = 1" >/dev/null 2>"$dir/err" && fail "a duplicate key is accepted"
grep -q '^error 3022: ' "$dir/err" || fail "duplicate key: $(cat "$dir/err")"
"$cli" sql "$db" >/dev/null 2>&1
expect_eq "$?" "2" "exit status without a statement"
"$cli" sql --plan "$db" "SELECT * FROM [My; Table] WHERE id = 2" | grep -qi "index" || fail "the plan of a key lookup names no index"
"$cli" sql "$dir/missing.mdb" "SELECT 1" >/dev/null 2>"$dir/err" && fail "sql on a missing file"
grep -q "^error 3024:" "$dir/err" || fail "3024 for a missing file: $(cat "$dir/err")"

"$cli" --version | grep -q '^tabrook-cli [0-9]' || fail "--version"
"$cli" nonsense >/dev/null 2>&1
expect_eq "$?" "2" "exit status of an unknown verb"
for verb in $("$cli" --help | sed -n 's/^  \([a-z][a-z]*\) .*/\1/p'); do
    "$cli" "$verb" --help | grep -q "^usage: tabrook-cli $verb" || fail "$verb --help"
done

finish "cli sql -f"
