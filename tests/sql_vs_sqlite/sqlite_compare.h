// Helpers for comparing our SQL engine with SQLite: an SQLite database through its C API, and
// both engines' result rows as texts (numbers normalised) so that they compare equal.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "engine/dao/dao.h"

namespace tabrook::testing {

using ResultRow = std::vector<std::string>;

// Numbers to `digits` significant digits (whole numbers below 10^digits in decimal); "NULL"
// for Null. Whole-number values (Byte, Integer, Long, SQLite's INTEGER) are always in decimal.
std::string numberText(double d, int digits);
std::string ourValueText(const Value& v, int digits);

// The rows of a SELECT opened as a snapshot.
std::vector<ResultRow> ourRows(Database& db, const std::string& sql, int digits);

// One text per row, " | " between values, a line each; sorted first unless `ordered`.
std::string rowsText(std::vector<ResultRow> rows, bool ordered);

class SqliteDb {
  public:
    SqliteDb();
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Runs statements; throws std::runtime_error with SQLite's message.
    void exec(const std::string& sql);
    std::vector<ResultRow> rows(const std::string& sql, int digits);
    // Inserts one row into `table` binding each text as given (nullptr for NULL); SQLite's column
    // affinity turns numeric text into numbers.
    void insert(const std::string& table, const std::vector<const std::string*>& values);

  private:
    sqlite3* db_ = nullptr;
};

}  // namespace tabrook::testing
