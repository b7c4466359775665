// sqlFuzzDatabase: a dozen statements, run once.
#include "fuzz/fuzz_sql_database.h"

#include <filesystem>

#include "engine/dao/dao.h"
#include "fuzz/fuzz_temp_file.h"

namespace tabrook::fuzz {

// Builds a small database file by running a fixed list of SQL statements, then hands out its path.
// The work sits in the initializer of a static local, so it runs on the first call and later calls
// just return the same string. If a statement throws, the static stays uninitialized and the next
// call starts again.
const std::string& sqlFuzzDatabase() {
    static const std::string path = [] {
        const std::string file = scratchPath("sql.mdb");
        // Clears a file left under the same path, for instance by a first call that failed
        // halfway, so the tables are created from nothing.
        std::filesystem::remove(file);
        Database db = DBEngine::instance().CreateDatabase(file);
        const char* statements[] = {
            "CREATE TABLE Customers (Id LONG CONSTRAINT PrimaryKey PRIMARY KEY, Name TEXT(30), "
            "City TEXT(20), "
            "Born DATETIME, Credit CURRENCY)",
            "CREATE INDEX ByCity ON Customers (City)",
            "CREATE TABLE Orders (Id COUNTER CONSTRAINT PrimaryKey PRIMARY KEY, CustomerId LONG, "
            "Amount DOUBLE, "
            "Note MEMO)",
            "CREATE INDEX ByCustomer ON Orders (CustomerId)",
            "CREATE TABLE Kinds (B BIT, Y BYTE, S SHORT, L LONG, C CURRENCY, F SINGLE, D DOUBLE, T "
            "DATETIME, "
            "X TEXT(10), M MEMO, G GUID)",
            "INSERT INTO Customers VALUES (1, 'Ann', 'Oslo', #1970-01-02#, 10.5)",
            "INSERT INTO Customers VALUES (2, 'Bob', 'Rome', #1980-12-31 23:59:59#, -3)",
            "INSERT INTO Customers VALUES (3, 'Cid', NULL, NULL, 0)",
            "INSERT INTO Customers VALUES (4, 'dee', 'oslo', #2000-02-29#, 1000000)",
            "INSERT INTO Orders (CustomerId, Amount, Note) VALUES (1, 12.25, 'first')",
            "INSERT INTO Orders (CustomerId, Amount, Note) VALUES (1, 0.1, NULL)",
            "INSERT INTO Orders (CustomerId, Amount, Note) VALUES (2, -7, 'a longer note about the "
            "order')",
            "INSERT INTO Orders (CustomerId, Amount, Note) VALUES (9, 1e300, '')",
            "INSERT INTO Kinds (B, Y, S, L, C, F, D, T, X, M) VALUES (True, 255, -32768, "
            "2147483647, "
            "12345.6789, 1.5, -0.0, #1899-12-30#, 'x', 'memo')",
        };
        // Order matters: each table must exist before its index and its rows.
        for (const char* sql : statements) db.Execute(sql);
        // Closed before the path is returned, so callers can open or copy the file themselves.
        db.Close();
        return file;
    }();
    return path;
}

}  // namespace tabrook::fuzz
