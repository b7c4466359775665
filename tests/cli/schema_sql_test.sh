#!/usr/bin/env bash
# tabrook-cli schema --sql sqlite and export, checked by sqlite3 itself: the statements of the
# sample database and of each real sample file load without error, and every table's exported rows
# load into them with the same count; the Jet statements rebuild the same structure through
# tabrook-cli sql. Also the quoting of awkward names in each dialect.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"
sample="$2"
fixtures="$3"
command -v sqlite3 >/dev/null || { echo "sqlite3 is not installed"; exit 77; }

# Loads FILE's schema and rows into a new SQLite database; compares the row counts.
load_into_sqlite() {
    local file="$1" target="$dir/loaded.sqlite" table csv columns
    rm -f "$target"
    "$cli" schema --sql sqlite "$file" >"$dir/schema.sql" || { fail "schema --sql sqlite of $file"; return; }
    sqlite3 -bail "$target" <"$dir/schema.sql" 2>"$dir/err" || { fail "sqlite3 refused the schema of $file: $(cat "$dir/err")"; return; }
    while IFS= read -r table; do
        csv="$dir/rows.csv"
        "$cli" export "$file" "$table" >"$csv" || { fail "export $table of $file"; continue; }
        columns="$(sqlite3 "$target" "SELECT group_concat('NULLIF(\"' || replace(name, '\"', '\"\"') || '\", '''')', ', ') FROM pragma_table_info('$(printf %s "$table" | sed "s/'/''/g")')")"
        sqlite3 -bail "$target" >"$dir/err" 2>&1 <<SQL || fail "sqlite3 refused the rows of $table in $file: $(cat "$dir/err")"
.import --csv '$csv' staging
INSERT INTO "${table//\"/\"\"}" SELECT $columns FROM staging;
DROP TABLE staging;
SQL
        expect_eq "$(sqlite3 "$target" "SELECT count(*) FROM \"${table//\"/\"\"}\"")" \
            "$("$cli" export --json "$file" "$table" | wc -l)" "rows of $table in $file"
    done < <("$cli" tables "$file")
}

# The Jet statements of FILE, run by our own engine into a new file, give the same structure
# (a Replication ID's automatic value and cascades have no Jet SQL, so they are left out).
jet_round_trip() {
    local file="$1" copy="$dir/round-trip.mdb"
    rm -f "$copy"
    "$cli" create "$copy" >/dev/null
    "$cli" schema --sql jet "$file" >"$dir/schema.jet"
    "$cli" sql -f "$dir/schema.jet" "$copy" >/dev/null 2>"$dir/err" || { fail "Jet statements of $file: $(cat "$dir/err")"; return; }
    # Jet SQL of this generation has no cascade clauses either.
    local normalise='s/^\(  field .*\tReplication ID\t.*\tattributes \)17$/\11/; s/\tcascade-[a-z]*//g'
    expect_eq "$("$cli" schema "$copy" | sed "$normalise")" "$("$cli" schema "$file" | sed "$normalise")" "Jet round trip of $file"
}

load_into_sqlite "$sample"
jet_round_trip "$sample"
if [ -d "$fixtures" ]; then
    for fixture in "$fixtures"/*.mdb; do
        cp "$fixture" "$dir/fixture.mdb"
        load_into_sqlite "$dir/fixture.mdb"
        jet_round_trip "$dir/fixture.mdb"
    done
else
    echo "note: the real sample files are absent ($fixtures); only our own files were checked"
fi

# Awkward names, quoted for each dialect.
db="$dir/names.mdb"
"$cli" create "$db" >/dev/null
printf 'id,say "hi",a b\n1,x,y\n' >"$dir/names.csv"
"$cli" import --types Counter,Text\(10\),Text\(10\) "$db" 'Odd "Table"' "$dir/names.csv" >/dev/null || fail "import of awkward names"
"$cli" schema --sql sqlite "$db" | grep -q '^CREATE TABLE "Odd ""Table""" ($' || fail "SQLite quoting of a table name"
"$cli" schema --sql postgres "$db" | grep -q '^  "say ""hi""" varchar(10),$' || fail "PostgreSQL quoting of a field name"
"$cli" schema --sql jet "$db" | grep -q '^  \[a b\] TEXT(10)$' || fail "Jet quoting of a field name"
"$cli" schema --sql oracle "$db" >/dev/null 2>&1 && fail "an unknown dialect is accepted"
load_into_sqlite "$db"

finish "cli schema --sql"
