// Result rows of both engines as comparable texts, and the SQLite side through its C API.
#include "tests/sql_vs_sqlite/sqlite_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace tabrook::testing {

// Turns the results of both engines into rows of text, so that values of different types can be
// compared as strings. Our side goes from a snapshot recordset through ourValueText, SQLite's from
// a prepared statement through SqliteDb::rows; both send floating-point values through numberText,
// which is what makes 12.0 read 12 on either side. rowsText then joins the rows into one string,
// sorted when order does not matter. SqliteDb owns a single connection, and its tables must be
// created with exec before insert and rows can use them.
std::string numberText(double d, int digits) {
    // The size limit also keeps the cast within int64_t for up to 18 digits. With 6 digits 12.0
    // gives 12 and -0.0 gives 0, while 1234567.0 goes on to %g and gives 1.23457e+06.
    if (d == std::trunc(d) && std::fabs(d) < std::pow(10.0, digits))
        return std::to_string(static_cast<int64_t>(d));
    char text[48];
    std::snprintf(text, sizeof text, "%.*g", digits, d);
    return text;
}

std::string ourValueText(const Value& v, int digits) {
    switch (v.kind()) {
        case Value::Kind::Null:
            return "NULL";
        case Value::Kind::Text:
            return v.asText();
        case Value::Kind::Boolean:
            // True is -1, the number the test's loader stores in SQLite for it.
            return v.asBoolean() ? "-1" : "0";
        case Value::Kind::Byte:
            return std::to_string(v.asByte());
        case Value::Kind::Integer:
            return std::to_string(v.asInteger());
        case Value::Kind::Long:
            return std::to_string(v.asLong());
        case Value::Kind::Currency:
            // Currency is an integer count of ten-thousandths: scaled 12500 is 1.25.
            return numberText(static_cast<double>(v.asCurrency().scaled) / 1e4, digits);
        case Value::Kind::Single:
            // A Single holds about seven digits; more would print the noise of widening it, as in
            // 0.100000001 for 0.1.
            return numberText(v.asSingle(), std::min(digits, 7));
        case Value::Kind::Double:
            return numberText(v.asDouble(), digits);
        case Value::Kind::Date:
            return numberText(v.asDate().days, digits);
        default:
            // All remaining kinds share one text, so their contents are not compared.
            return "(binary)";
    }
}

// Reads the recordset forward to its end. An empty result gives no rows, and so an empty string
// from rowsText.
std::vector<ResultRow> ourRows(Database& db, const std::string& sql, int digits) {
    Recordset rs = db.OpenRecordset(sql, dbOpenSnapshot);
    std::vector<ResultRow> rows;
    const int columns = rs.Fields().Count();
    while (!rs.Eof()) {
        ResultRow row;
        for (int i = 0; i < columns; ++i)
            row.push_back(ourValueText(rs.Fields()[i].GetValue(), digits));
        rows.push_back(std::move(row));
        rs.MoveNext();
    }
    return rows;
}

// Takes the rows by value because it may sort them. Duplicates stay, so a row that appears twice
// on one side and once on the other makes the texts differ.
std::string rowsText(std::vector<ResultRow> rows, bool ordered) {
    // Sorts as text, with 10 before 9; that is enough, since both sides are sorted the same way.
    if (!ordered) std::sort(rows.begin(), rows.end());
    std::string out;
    for (const ResultRow& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) out += (i ? " | " : "") + row[i];
        out += "\n";
    }
    return out;
}

// Each object gets a private in-memory database, which vanishes when it is closed.
SqliteDb::SqliteDb() {
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK)
        throw std::runtime_error("sqlite: cannot open");
}

// sqlite3_close refuses to close while a statement is still open, which is why rows and insert
// finalize theirs.
SqliteDb::~SqliteDb() {
    sqlite3_close(db_);
}

void SqliteDb::exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // Copied first, because SQLite owns the message until sqlite3_free releases it.
        const std::string text = message ? message : "?";
        sqlite3_free(message);
        throw std::runtime_error("sqlite: " + text + " in " + sql);
    }
}

std::vector<ResultRow> SqliteDb::rows(const std::string& sql, int digits) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_) + " in " + sql);
    std::vector<ResultRow> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ResultRow row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            // Chooses by the type of each value, not of the column, as SQLite can return different
            // types in one column.
            switch (sqlite3_column_type(st, i)) {
                case SQLITE_NULL:
                    row.push_back("NULL");
                    break;
                case SQLITE_INTEGER:
                    // Integers are written in full and ignore digits.
                    row.push_back(std::to_string(sqlite3_column_int64(st, i)));
                    break;
                case SQLITE_FLOAT:
                    row.push_back(numberText(sqlite3_column_double(st, i), digits));
                    break;
                default:
                    // The pointer is valid only until the next step, so the text is copied into
                    // the row here.
                    row.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            }
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rows;
}

// The statement names no columns, so values must have one entry per table column, in CREATE TABLE
// order. Three values give VALUES (?, ?, ?).
void SqliteDb::insert(const std::string& table, const std::vector<const std::string*>& values) {
    std::string sql = "INSERT INTO \"" + table + "\" VALUES (";
    for (size_t i = 0; i < values.size(); ++i) sql += i ? ", ?" : "?";
    sql += ")";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_) + " in " + sql);
    // SQLite numbers parameters from 1, hence i + 1.
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] == nullptr)
            sqlite3_bind_null(st, static_cast<int>(i + 1));
        else
            sqlite3_bind_text(st, static_cast<int>(i + 1), values[i]->c_str(),
                              static_cast<int>(values[i]->size()), SQLITE_TRANSIENT);
    }
    const int rc = sqlite3_step(st);
    // Finalized before the result is checked, so that the throw does not leave the statement open.
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_));
}

}  // namespace tabrook::testing
