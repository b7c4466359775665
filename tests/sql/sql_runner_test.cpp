// Runs the SQL test files (tests/sql/*.test), each on a new database of its own. A file is a
// list of records separated by blank lines; '#' starts a comment line.
//   statement ok [N]      the statement runs (Execute); N: RecordsAffected afterwards
//   statement error NNNN  Execute fails with error NNNN and changes nothing it was given
//   query [ordered]       the SELECT (a snapshot) gives the rows after "----", one a line, values
//                         separated by " | " (NULL for Null, (empty) for ""); rows are compared
//                         as a sorted list unless "ordered"
//   query error NNNN      opening the SELECT as a snapshot fails with NNNN
//   columns               the SELECT's fields, one a line: name | type code | size
//   begin / commit / rollback   a transaction on the workspace
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/dao/dao.h"
#include "engine/value/text_form.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

struct Record {
    std::string kind;  // first line
    int line = 0;
    std::string sql;
    std::vector<std::string> expected;
};

std::vector<Record> readRecords(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<Record> records;
    std::string line;
    int number = 0;
    Record current;
    bool inResult = false;
    auto flush = [&] {
        if (!current.kind.empty()) records.push_back(current);
        current = Record{};
        inResult = false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            flush();
            continue;
        }
        if (line[0] == '#' && !inResult) continue;
        if (current.kind.empty()) {
            current.kind = line;
            current.line = number;
        } else if (line == "----") {
            inResult = true;
        } else if (inResult) {
            current.expected.push_back(line);
        } else {
            current.sql += (current.sql.empty() ? "" : "\n") + line;
        }
    }
    flush();
    return records;
}

std::string cellText(const Value& v) {
    if (v.isNull()) return "NULL";
    std::string t = textOf(v);
    return t.empty() ? "(empty)" : t;
}

std::vector<std::string> rowsOf(Recordset& rs) {
    std::vector<std::string> rows;
    while (!rs.Eof()) {
        std::string line;
        Fields fields = rs.Fields();
        for (int i = 0; i < fields.Count(); ++i)
            line += (i ? " | " : "") + cellText(fields[i].GetValue());
        rows.push_back(line);
        rs.MoveNext();
    }
    return rows;
}

std::vector<std::string> columnsOf(Recordset& rs) {
    std::vector<std::string> out;
    Fields fields = rs.Fields();
    for (int i = 0; i < fields.Count(); ++i)
        out.push_back(fields[i].Name() + " | " + std::to_string(fields[i].Type()) + " | " +
                      std::to_string(fields[i].Size()));
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

class SqlFile : public ::testing::TestWithParam<std::string> {};

TEST_P(SqlFile, GivesTheExpectedResults) {
    const std::filesystem::path path = std::filesystem::path(TABROOK_SQL_TEST_DIR) / GetParam();
    testing::TempDir dir;
    Workspace ws = DBEngine::instance().Workspaces(0);
    Database db = ws.CreateDatabase(dir.file("test.mdb"));
    bool inTransaction = false;
    for (const Record& r : readRecords(path)) {
        SCOPED_TRACE(GetParam() + ":" + std::to_string(r.line) + ": " + r.sql);
        std::istringstream words(r.kind);
        std::string verb, arg;
        words >> verb >> arg;
        if (verb == "begin") {
            ws.BeginTrans();
            inTransaction = true;
        } else if (verb == "commit") {
            ws.CommitTrans();
            inTransaction = false;
        } else if (verb == "rollback") {
            ws.Rollback();
            inTransaction = false;
        } else if (verb == "statement" && arg == "ok") {
            try {
                db.Execute(r.sql);
            } catch (const EngineError& e) {
                ADD_FAILURE() << "error " << e.number << ": " << e.text;
                continue;
            }
            std::string count;
            if (words >> count) {
                EXPECT_EQ(db.RecordsAffected(), std::stoll(count));
            }
        } else if ((verb == "statement" || verb == "query") && arg == "error") {
            std::string number;
            words >> number;
            try {
                if (verb == "statement")
                    db.Execute(r.sql);
                else
                    db.OpenRecordset(r.sql, dbOpenSnapshot).Close();
                ADD_FAILURE() << "expected error " << number << ", the statement ran";
            } catch (const EngineError& e) {
                EXPECT_EQ(e.number, std::stoi(number)) << e.text;
            }
        } else if (verb == "query" || verb == "columns") {
            try {
                Recordset rs = db.OpenRecordset(r.sql, dbOpenSnapshot);
                std::vector<std::string> got = verb == "query" ? rowsOf(rs) : columnsOf(rs);
                std::vector<std::string> want = r.expected;
                if (verb == "query" && arg != "ordered") {
                    std::sort(got.begin(), got.end());
                    std::sort(want.begin(), want.end());
                }
                EXPECT_EQ(joined(got), joined(want));
                rs.Close();
            } catch (const EngineError& e) {
                ADD_FAILURE() << "error " << e.number << ": " << e.text;
            }
        } else {
            ADD_FAILURE() << "unknown record kind \"" << r.kind << "\"";
        }
    }
    if (inTransaction) ws.Rollback();
    db.Close();
}

std::vector<std::string> testFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(TABROOK_SQL_TEST_DIR))
        if (entry.path().extension() == ".test") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Files, SqlFile, ::testing::ValuesIn(testFiles()), [](const auto& info) {
    std::string name = info.param.substr(0, info.param.size() - 5);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

}  // namespace
}  // namespace tabrook
