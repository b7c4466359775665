#!/usr/bin/env bash
# tabrook-cli sql as a user runs it: actions print their rows affected, a SELECT prints CSV as
# export does, --plan names the index chosen, and errors are "error NNNN: text" with status 1.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"
db="$dir/t.mdb"
"$cli" create "$db" >/dev/null || fail "create"

expect_eq "$("$cli" sql "$db" "CREATE TABLE [Price List] (ID COUNTER CONSTRAINT PrimaryKey PRIMARY KEY, Item TEXT(20), Price CURRENCY, Added DATETIME)")" \
    "0 rows affected" "create table"
for row in "'nut', 0.5, #3/1/1997#" "'bolt, large', 1.25, Null" "'say \"hi\"', 2, #12/31/1999 13:05:09#"; do
    expect_eq "$("$cli" sql "$db" "INSERT INTO [Price List] (Item, Price, Added) VALUES ($row)")" "1 rows affected" "insert $row"
done
expect_eq "$("$cli" sql "$db" "SELECT ID, Item, Price * 2 AS Twice, Added FROM [Price List] ORDER BY Price DESC")" \
    'ID,Item,Twice,Added
3,"say ""hi""",4,"1999-12-31 13:05:09"
2,"bolt, large",2.5,
1,"nut",1,"1997-03-01 00:00:00"' "select as CSV"
expect_eq "$("$cli" sql "$db" "UPDATE [Price List] SET Price = Price + 1 WHERE Price < 2")" "2 rows affected" "update"

expect_eq "$("$cli" sql --plan "$db" "SELECT * FROM [Price List] WHERE ID = 2")" \
    "index [PrimaryKey] of [Price List] equal to (2)" "plan of a key lookup"
expect_eq "$("$cli" sql --plan "$db" "SELECT * FROM [Price List] WHERE Item = 'nut'")" "scan [Price List]" "plan of a scan"

out="$("$cli" sql "$db" "SELECT * FROM [Price List]" 2>&1 >/dev/null)"
expect_eq "$?" "0" "a select succeeds"
"$cli" sql "$db" "SELECT * FROM Missing" >/dev/null 2>"$dir/err"
expect_eq "$?" "1" "status of an error"
expect_eq "$(cut -c1-11 "$dir/err")" "error 3078:" "unknown table"
"$cli" sql "$db" "DELETE FROM [Price List] WHERE" >/dev/null 2>"$dir/err"
expect_eq "$(cut -c1-11 "$dir/err")" "error 3075:" "syntax error"
expect_eq "$("$cli" sql "$db" "SELECT Count(*) AS N FROM [Price List]")" 'N
3' "the failed statement deleted nothing"

# A NOT NULL field: schema says required, a Null there is refused and nothing is imported.
"$cli" sql "$db" "CREATE TABLE Staff (ID LONG, Name TEXT(20) NOT NULL)" >/dev/null || fail "create with NOT NULL"
expect_eq "$("$cli" schema "$db" Staff | cut -f1,4)" "$(printf 'table Staff\n  field ID\tattributes 1\n  field Name\tattributes 2')" \
    "schema columns of a required field"
expect_eq "$("$cli" schema "$db" Staff | grep -c 'Name.*required$')" "1" "schema marks the required field"
"$cli" sql "$db" "INSERT INTO Staff (ID) VALUES (1)" >/dev/null 2>"$dir/err"
expect_eq "$?" "1" "status of a Null in a required field"
expect_eq "$(cat "$dir/err")" 'error 3314: the field "Staff.Name" is required: it cannot hold Null' "required field refused"
printf 'ID,Name\n1,Ann\n2,\n' >"$dir/staff.csv"
"$cli" import "$db" Staff "$dir/staff.csv" >/dev/null 2>"$dir/err"
expect_eq "$(cat "$dir/err")" 'error 3314: line 3: the field "Staff.Name" is required: it cannot hold Null' \
    "import of a Null into a required field names the line"
expect_eq "$("$cli" sql "$db" "SELECT Count(*) AS N FROM Staff")" 'N
0' "nothing imported"
finish "cli sql"
