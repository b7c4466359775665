// IN / NOT IN / = ANY / <> ALL over an uncorrelated sub-query (candidates looked up by key) give,
// on generated rows of every number kind and of texts differing in case and accents, with Nulls,
// the answers of the same sub-query made correlated (each candidate compared in turn), with memory
// to spare and with a sort memory so small that the candidates are kept on file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/dao/dao.h"
#include "tests/support/fixture_files.h"
#include "tests/support/query_text.h"
#include "tests/support/sort_memory_scope.h"

namespace tabrook {
namespace {

// Rows whose fields take few distinct values, so that probes meet candidates of other kinds often
// and miss them often; every field Null now and then.
void fillTable(Database& db, const std::string& table, int rows, uint32_t seed) {
    static const char* const kWords[] = {"abc", "ABC", "Abc", "àbc", "ÀBC",  "abç", "ae",
                                         "æ",   "Æ",   "AE",  "ab",  "abcd", "",    "ß"};
    Recordset rs = db.OpenRecordset(table, dbOpenTable);
    Fields f = rs.Fields();
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int id = 1; id <= rows; ++id) {
        rs.AddNew();
        f[0].SetValue(Value::longInt(id));
        const int n = int(next() % 300);
        auto nullOr = [&](int field, Value v) {
            f[field].SetValue(next() % 29 == 0 ? Value() : v);
        };
        nullOr(1, Value::byte(uint8_t(n % 256)));
        nullOr(2, Value::integer(int16_t(n - 150)));
        nullOr(3, Value::longInt(n * 2 - 150));
        nullOr(4, Value::dbl(n / 4.0 - 20));
        nullOr(5, Value::currency(Currency{int64_t(n) * 2500 - 200000}));
        nullOr(6, Value::single(float(n) / 2.0f - 40));
        nullOr(7, Value::text(std::string(kWords[n % 14]) + std::to_string(n % 3)));
        rs.Update();
    }
    rs.Close();
}

TEST(InSubqueryLookup, GivesTheAnswersOfComparingEachCandidate) {
    testing::TempDir dir;
    Database db = DBEngine::instance().CreateDatabase(dir.file("in.mdb"));
    const std::string fields =
        " (ID LONG, B BYTE, I SHORT, L LONG, D DOUBLE, C CURRENCY, S SINGLE, T TEXT(10))";
    db.Execute("CREATE TABLE G" + fields);
    db.Execute("CREATE TABLE H" + fields);
    fillTable(db, "G", 600, 7);
    fillTable(db, "H", 300, 11);

    struct Pair {
        const char* probe;
        const char* candidate;
    };
    const Pair pairs[] = {{"L", "D"}, {"D", "C"}, {"C", "I"}, {"B", "S"},
                          {"I", "L"}, {"S", "D"}, {"T", "T"}, {"L", "L"}};
    const char* const forms[] = {"%p IN (%q)", "%p NOT IN (%q)", "%p = ANY (%q)", "%p <> ALL (%q)"};
    for (const size_t memory : {sql::sortMemoryBytes(), size_t(4096)}) {
        SCOPED_TRACE("sort memory " + std::to_string(memory));
        const testing::SortMemoryScope scope(memory);
        for (const Pair& pair : pairs) {
            std::string all;
            for (const char* form : forms) {
                for (const char* where : {"", " WHERE %c Is Not Null"}) {
                    auto query = [&](const std::string& extra) {
                        std::string e = form, w = where;
                        e.replace(e.find("%p"), 2, pair.probe);
                        if (!w.empty()) w.replace(w.find("%c"), 2, pair.candidate);
                        if (!extra.empty()) w += w.empty() ? " WHERE " + extra : " AND " + extra;
                        e.replace(e.find("%q"), 2,
                                  std::string("SELECT ") + pair.candidate + " FROM H" + w);
                        return "SELECT ID, " + e + " FROM G";
                    };
                    SCOPED_TRACE(query(""));
                    const std::string text = testing::queryText(db, query(""));
                    const std::string linear = testing::queryText(db, query("G.ID = G.ID"));
                    if (text != linear) {
                        const size_t at =
                            std::mismatch(text.begin(), text.end(), linear.begin(), linear.end())
                                .first -
                            text.begin();
                        const size_t line = text.rfind('\n', at) + 1;
                        ADD_FAILURE()
                            << "looked up: " << text.substr(line, text.find('\n', at) - line)
                            << ", compared in turn: "
                            << linear.substr(line, linear.find('\n', at) - line);
                    }
                    all += text;
                }
            }
            // The rows meet every outcome: true, false and Null.
            EXPECT_NE(all.find("|-1|"), std::string::npos) << pair.probe << " " << pair.candidate;
            EXPECT_NE(all.find("|0|"), std::string::npos) << pair.probe << " " << pair.candidate;
            EXPECT_NE(all.find("||"), std::string::npos) << pair.probe << " " << pair.candidate;
        }
    }
    db.Close();
}

}  // namespace
}  // namespace tabrook
