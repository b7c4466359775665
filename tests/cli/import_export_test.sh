#!/usr/bin/env bash
# tabrook-cli create / import / export on a database of its own: types guessed and given, an empty
# text told apart from Null, a bad value naming its line and column with nothing imported, and the
# usual refusals with their error numbers.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"

db="$dir/people.mdb"
"$cli" create "$db" >/dev/null || fail "create"
"$cli" create "$db" >/dev/null 2>"$dir/err" && fail "create over an existing file"
grep -q "^error 3204:" "$dir/err" || fail "3204 for an existing file: $(cat "$dir/err")"

printf 'name,age,joined,score,note\n"Ann",31,1999-12-31,1.5,""\nBob,,2001-02-03 04:05:06,2,"say ""hi"""\n' >"$dir/people.csv"
"$cli" import "$db" People "$dir/people.csv" >/dev/null || fail "import"
expect_eq "$("$cli" schema "$db" People | cut -f1,2)" "$(printf 'table People\n  field name\tText\n  field age\tLong Integer\n  field joined\tDate/Time\n  field score\tDouble\n  field note\tText')" "guessed types"
expect_eq "$("$cli" export "$db" People)" "$(printf 'name,age,joined,score,note\n"Ann",31,"1999-12-31 00:00:00",1.5,""\n"Bob",,"2001-02-03 04:05:06",2,"say ""hi"""')" "exported rows"

expect_eq "$("$cli" export --json "$db" People)" "$(printf '{"name": "Ann", "age": 31, "joined": "1999-12-31 00:00:00", "score": 1.5, "note": ""}\n{"name": "Bob", "age": null, "joined": "2001-02-03 04:05:06", "score": 2, "note": "say \\"hi\\""}')" "rows as JSON lines"
expect_eq "$("$cli" export --delimiter tab --no-header --date-format '%d/%m/%Y' "$db" People | head -1)" "$(printf '"Ann"\t31\t"31/12/1999"\t1.5\t""')" "delimiter, no header and date format"
"$cli" export --delimiter '"' "$db" People >/dev/null 2>&1 && fail "a quote as the delimiter is accepted"
"$cli" export --date-format '%Q' "$db" People >/dev/null 2>&1 && fail "an unknown date format code is accepted"

printf 'name,age,joined,score,note\nCid,40,2002-01-01,3,x\nDee,forty,2002-01-01,4,y\n' >"$dir/bad.csv"
"$cli" import "$db" People "$dir/bad.csv" >/dev/null 2>"$dir/err" && fail "a bad value was imported"
grep -q '^error 3421: line 3, column "age"' "$dir/err" || fail "bad value message: $(cat "$dir/err")"
expect_eq "$("$cli" export "$db" People | wc -l)" "3" "nothing imported after a bad value"

# A pipe cannot be read twice: its rows are kept from the first reading.
"$cli" import "$db" Piped <(printf 'name,age\n"Eve",7\n\nFay,\n') >/dev/null || fail "import from a pipe"
expect_eq "$("$cli" export "$db" Piped)" "$(printf 'name,age\n"Eve",7\n"Fay",')" "rows read from a pipe"
printf 'name,age\n"a\nb",1\nc\n' >"$dir/short.csv"
"$cli" import "$db" Short "$dir/short.csv" >/dev/null 2>"$dir/err" && fail "a short record was imported"
grep -q '^error 3001: line 4 has 1 cells, the header 2' "$dir/err" || fail "short record message: $(cat "$dir/err")"

printf 'id,flag\n1,-1\n2,0\n' >"$dir/typed.csv"
"$cli" import --types Counter,Boolean "$db" Flags "$dir/typed.csv" >/dev/null || fail "import with --types"
expect_eq "$("$cli" schema "$db" Flags | cut -f1,4)" "$(printf 'table Flags\n  field id\tattributes 17\n  field flag\tattributes 1')" "given types"
"$cli" import --types Long "$db" Other "$dir/typed.csv" >/dev/null 2>&1 && fail "a --types list of the wrong length"

"$cli" export "$dir/missing.mdb" T >/dev/null 2>"$dir/err" && fail "export of a missing file"
grep -q "^error 3024:" "$dir/err" || fail "3024 for a missing file: $(cat "$dir/err")"
echo "not a database" >"$dir/text.mdb"
"$cli" tables "$dir/text.mdb" >/dev/null 2>"$dir/err" && fail "tables of a text file"
grep -q "^error 3343:" "$dir/err" || fail "3343 for a text file: $(cat "$dir/err")"
for verb in tables schema export create import; do
    "$cli" "$verb" --help | grep -q "^usage: tabrook-cli $verb" || fail "$verb --help"
done

finish "cli import/export"
