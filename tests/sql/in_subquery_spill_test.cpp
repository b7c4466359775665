// IN look-ups past their memory: the candidates' pages give every entry under a key in the order
// it came, across page boundaries; a look-up kept on file answers every probe as one held in memory
// does (numbers of every kind, accents and case, Nulls, empty sets, mixed kinds and the comparison
// that fails first); queries with a tiny sort memory give the rows they give with memory to spare
// and count the look-up as a spill; and a temporary file that cannot be made or written is 3183.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/dao/dao.h"
#include "engine/sql/candidate_lookup.h"
#include "engine/sql/candidate_pages.h"
#include "engine/value/engine_error.h"
#include "engine/value/text_form.h"
#include "tests/support/fixture_files.h"
#include "tests/support/tmpdir_scope.h"
#include "tests/support/query_run.h"
#include "tests/support/query_text.h"
#include "tests/support/sort_memory_scope.h"

namespace tabrook {
namespace {

TEST(CandidatePages, GiveEveryEntryUnderAKeyInTheOrderItCameAcrossPages) {
    sql::CandidatePages pages;
    // Even keys only, runs of 1 to about 400 entries with values of varied length: many runs
    // start late in one page and end in another.
    std::vector<std::vector<std::string>> under(102);
    std::vector<std::string> byPosition;
    uint32_t position = 0;
    for (uint64_t key = 0; key < 102; key += 2) {
        const int run = int(key * 37 % 400) + 1;
        for (int i = 0; i < run; ++i) {
            const std::string text =
                std::to_string(key) + ":" + std::to_string(i) + std::string(size_t(i % 23), 'x');
            under[key].push_back(text);
            byPosition.push_back(text);
            pages.append(key, position++, Value::text(text));
        }
    }
    pages.finish();
    ASSERT_GT(pages.pageCount(), 50u);

    for (uint64_t key = 0; key < 102; ++key) {
        SCOPED_TRACE(key);
        std::vector<std::string> seen;
        EXPECT_FALSE(pages.anyUnder(key, [&](const Value& v) {
            seen.push_back(v.asText());
            return false;
        }));
        EXPECT_EQ(seen, under[key]);
        if (!under[key].empty()) {
            // The last entry of a run is found, and the search stops there.
            size_t tested = 0;
            EXPECT_TRUE(pages.anyUnder(key, [&](const Value& v) {
                ++tested;
                return v.asText() == under[key].back();
            }));
            EXPECT_EQ(tested, under[key].size());
        }
    }
    EXPECT_FALSE(pages.anyUnder(UINT64_MAX, [](const Value&) { return true; }));

    // Every position once; a bound on positions leaves the others undecoded.
    std::vector<int> visits(position);
    pages.forEach([](uint32_t) { return true; },
                  [&](uint32_t p, const Value& v) {
                      ++visits[p];
                      EXPECT_EQ(v.asText(), byPosition[p]);
                  });
    EXPECT_EQ(visits, std::vector<int>(position, 1));
    size_t bounded = 0;
    pages.forEach([](uint32_t p) { return p < 10; },
                  [&](uint32_t p, const Value&) {
                      EXPECT_LT(p, 10u);
                      ++bounded;
                  });
    EXPECT_EQ(bounded, 10u);
}

TEST(CandidatePages, MergeRunsInKeyOrderWithEqualKeysInTheOrderOfTheirPositions) {
    // Three runs of the keys 0..99, one to four entries each (several pages a run), the later
    // runs' positions after the earlier ones'; each value is its position.
    sql::CandidatePages runs;
    std::vector<size_t> runEnds;
    std::vector<std::vector<uint32_t>> under(100);
    uint32_t position = 0;
    for (int r = 0; r < 3; ++r) {
        for (uint64_t key = 0; key < 100; ++key) {
            for (uint64_t copy = 0; copy <= (key + uint64_t(r)) % 4; ++copy, ++position) {
                under[key].push_back(position);
                runs.append(key, position, Value::longInt(int32_t(position)));
            }
        }
        runs.finish();
        runEnds.push_back(runs.pageCount());
    }
    ASSERT_GT(runEnds[0], 1u);
    const auto merged = sql::CandidatePages::merge(runs, runEnds, nullptr, 1 << 16);
    EXPECT_GT(merged->pageCount(), 3u);
    for (uint64_t key = 0; key < 100; ++key) {
        SCOPED_TRACE(key);
        std::vector<uint32_t> seen;
        merged->anyUnder(key, [&](const Value& v) {
            seen.push_back(uint32_t(v.asLong()));
            return false;
        });
        EXPECT_EQ(seen, under[key]);
    }
}

// anyEqual and allNotEqual as text, or "error N".
std::string answers(const sql::CandidateLookup& lookup, const Value& probe) {
    std::string out;
    for (bool all : {false, true}) {
        try {
            out += textOf(all ? lookup.allNotEqual(probe) : lookup.anyEqual(probe)) + "|";
        } catch (const EngineError& e) {
            out += "error " + std::to_string(e.number) + "|";
        }
    }
    return out;
}

TEST(CandidateLookup, OnFileAnswersAsInMemory) {
    const Value null;
    const std::vector<std::vector<Value>> sets = {
        {},
        {null, null},
        {Value::longInt(1), Value::dbl(200), null, Value::currency(Currency{1000}),
         Value::single(0.1f), Value::byte(0), Value::boolean(true), Value::dbl(-0.0)},
        {Value::text("resume"), Value::text("Résumé"), Value::text("Æsop"), Value::text("ß"),
         Value::text(std::string(300, 'q')), Value::text("")},
        {Value::text("RESUME"), null, Value::text("resume"), Value::text("resumé")},
        // Mixed kinds: the first comparison in the candidates' order that is true or fails decides.
        {Value::longInt(7), Value::text("abc"), Value::text("7")},
        {Value::text("abc"), Value::longInt(7), Value::dbl(8)},
        {Value::dbl(8), Value::text("8"), null, Value::guid(Guid{})},
        {Value::binary({1, 2, 3}), Value::binary({}), Value::binary({1, 2})},
        {null, Value::text("resume")},  // one run, not merged
    };
    const std::vector<Value> probes = {
        null,
        Value::longInt(1),
        Value::integer(7),
        Value::dbl(0.1),
        Value::single(0.1f),
        Value::currency(Currency{1000}),
        Value::dbl(0),
        Value::boolean(true),
        Value::dbl(8),
        Value::longInt(3),
        Value::text("ABC"),
        Value::text("resume"),
        Value::text("RÉSUMÉ"),
        Value::text("AEsop"),
        Value::text("ss"),
        Value::text("7"),
        Value::text("200"),
        Value::text(""),
        Value::text(std::string(300, 'Q')),
        Value::binary({1, 2}),
        Value::guid(Guid{}),
    };
    for (size_t s = 0; s < sets.size(); ++s) {
        SCOPED_TRACE("set " + std::to_string(s));
        sql::CandidateLookup inMemory, onFile(0);
        bool anyValue = false;
        for (const Value& v : sets[s]) {
            inMemory.add(v);
            onFile.add(v);
            anyValue |= !v.isNull();
        }
        inMemory.seal();
        onFile.seal();
        EXPECT_FALSE(inMemory.spilled());
        EXPECT_EQ(onFile.spilled(), anyValue);
        for (const Value& probe : probes) {
            SCOPED_TRACE("probe " + textOf(probe));
            EXPECT_EQ(answers(onFile, probe), answers(inMemory, probe));
        }
    }
}

TEST(CandidateLookup, ATemporaryFileThatFailsIsError3183) {
    struct Case {
        const char* name;
        sql::CandidatePages::OpenFile open;
    };
    const Case cases[] = {
        {"cannot be made", [] { return static_cast<std::FILE*>(nullptr); }},
        {"cannot be written (disk full)", [] { return std::fopen("/dev/full", "w+"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql::CandidateLookup lookup(1000, c.open);
        try {
            for (int i = 0; i < 2000; ++i) lookup.add(Value::longInt(i));
            lookup.seal();
            FAIL() << "no error";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.number, 3183);
            EXPECT_NE(std::string(e.what()).find("temporary file"), std::string::npos);
        }
    }
}

class InSubqueryPastSortMemory : public ::testing::Test {
  protected:
    InSubqueryPastSortMemory() : db_(DBEngine::instance().CreateDatabase(dir_.file("in.mdb"))) {}

    void SetUp() override {
        const std::string fields =
            " (ID LONG, B BYTE, I SHORT, L LONG, D DOUBLE, C CURRENCY, S SINGLE, T TEXT(20))";
        db_.Execute("CREATE TABLE K" + fields);
        db_.Execute("CREATE TABLE P" + fields);
        for (const char* row :
             {"1, 1, 1, 1, 1, 1, 1, 'resume'", "2, 200, 200, 200, 200, 200, 200, 'Résumé'",
              "4, 0, 0, 0, 0.1, 0.1, 0.1, 'Æsop'"})
            db_.Execute(std::string("INSERT INTO K VALUES (") + row + ")");
        db_.Execute("INSERT INTO K (ID) VALUES (3)");
        for (const char* row :
             {"1, 1, 1, 1, 1, 1, 1, 'RESUME'", "2, 200, 200, 200, 200, 200, 200, 'résumé'",
              "3, 2, -1, 70000, 2.5, 2.5, 0.5, 'resumé'", "5, 5, 5, 5, 0.1, 0.1, 0.1, 'æsop'",
              "6, 0, 0, 0, 0, 0, 0, 'AEsop'"})
            db_.Execute(std::string("INSERT INTO P VALUES (") + row + ")");
        db_.Execute("INSERT INTO P (ID) VALUES (4)");
        // Many equal keys: 3,000 candidates of six values (text in three cases).
        db_.Execute("CREATE TABLE M (ID LONG, N DOUBLE, T TEXT(20))");
        Recordset rs = db_.OpenRecordset("M", dbOpenTable);
        static const char* const kCases[] = {"word", "WORD", "Word"};
        for (int id = 0; id < 3000; ++id) {
            rs.AddNew();
            rs.Fields()[0].SetValue(Value::longInt(id));
            rs.Fields()[1].SetValue(Value::dbl(id % 6 * 1.5));
            rs.Fields()[2].SetValue(Value::text(kCases[id % 3] + std::to_string(id % 6)));
            rs.Update();
        }
        rs.Close();
    }
    void TearDown() override { db_.Close(); }

    // The query's rows, or "error N".
    std::string rowsOf(const std::string& sql) {
        try {
            return testing::queryText(db_, sql);
        } catch (const EngineError& e) {
            return "error " + std::to_string(e.number);
        }
    }

    testing::TempDir dir_;
    Database db_;
};

TEST_F(InSubqueryPastSortMemory, GivesTheRowsOfARunWithMemoryToSpare) {
    const char* const queries[] = {
        "SELECT ID, B IN (SELECT C FROM K), I IN (SELECT D FROM K), L IN (SELECT S FROM K), "
        "D IN (SELECT B FROM K), C IN (SELECT L FROM K), S IN (SELECT I FROM K), "
        "D IN (SELECT CDate(D) FROM K) FROM P",
        "SELECT ID, D IN (SELECT C FROM K WHERE ID <> 3), C = ANY (SELECT D FROM K WHERE ID "
        "<> 3), D IN (SELECT S FROM K WHERE ID <> 3), S <> ALL (SELECT S FROM K WHERE ID <> 3) "
        "FROM P",
        "SELECT ID, T IN (SELECT T FROM K WHERE ID < 3), T NOT IN (SELECT T FROM K WHERE ID "
        "<> 3), T IN (SELECT T FROM K) FROM P",
        "SELECT ID, L IN (SELECT D FROM K), L NOT IN (SELECT D FROM K), L <> ALL (SELECT C "
        "FROM K) FROM P",
        "SELECT ID FROM P WHERE L NOT IN (SELECT L FROM K)",
        "SELECT ID FROM P WHERE L NOT IN (SELECT L FROM K WHERE L Is Not Null)",
        "SELECT ID, L IN (SELECT D FROM K WHERE ID > 9), T <> ALL (SELECT T FROM K WHERE ID > 9) "
        "FROM P",
        "SELECT ID FROM P WHERE '200' IN (SELECT L FROM K)",
        "SELECT ID FROM P WHERE T IN (SELECT L FROM K)",
        // Mixed kinds: numbers that come first answer before the text that cannot be compared
        // is reached; the text coming first is a type mismatch.
        "SELECT ID FROM P WHERE ID < 3 AND L IN (SELECT L FROM K WHERE ID < 3 UNION ALL SELECT T "
        "FROM K)",
        "SELECT ID FROM P WHERE ID < 3 AND L IN (SELECT T FROM K UNION ALL SELECT L FROM K)",
        "SELECT ID FROM P WHERE '1' IN (SELECT L FROM K WHERE ID = 1 UNION ALL SELECT T FROM K)",
        // Runs of 500 equal keys.
        "SELECT ID, ID / 2 IN (SELECT N FROM M), 'WORD' & ID IN (SELECT T FROM M), "
        "ID * 1.5 NOT IN (SELECT N FROM M WHERE N > 3) FROM P",
        "SELECT Count(*) FROM M WHERE N IN (SELECT ID / 2 FROM M WHERE ID < 7)",
    };
    for (const char* query : queries) {
        SCOPED_TRACE(query);
        const std::string spare = rowsOf(query);
        // Every candidate a run of its own, all in one file.
        testing::SortMemoryScope tiny(64);
        EXPECT_EQ(rowsOf(query), spare);
    }
}

TEST_F(InSubqueryPastSortMemory, CountsAsASpillOnlyPastTheBudget) {
    db_.Close();
    const std::string query = "SELECT Count(*) FROM P WHERE L IN (SELECT N FROM M)";
    const testing::QueryRun roomy = testing::runSelect(dir_.file("in.mdb"), query, 64 << 20);
    const testing::QueryRun tight = testing::runSelect(dir_.file("in.mdb"), query, 4096);
    EXPECT_EQ(roomy.spills, 0u);
    EXPECT_EQ(tight.spills, 1u);
    EXPECT_EQ(tight.rows, roomy.rows);
    db_ = DBEngine::instance().OpenDatabase(dir_.file("in.mdb"));
}

using testing::TmpdirScope;

TEST_F(InSubqueryPastSortMemory, ATemporaryFolderThatIsMissingIsError3183) {
    const std::string query = "SELECT Count(*) FROM P WHERE L IN (SELECT N FROM M)";
    const std::string spare = rowsOf(query);
    testing::SortMemoryScope tiny(4096);
    {
        const TmpdirScope missing(dir_.file("missing"));
        try {
            testing::queryText(db_, query);
            FAIL() << "no error";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.number, 3183);
            EXPECT_NE(std::string(e.what()).find("temporary file of a sub-query's candidates"),
                      std::string::npos)
                << e.what();
        }
    }
    // The database is as it was, and the same query runs once the folder is back.
    EXPECT_EQ(rowsOf(query), spare);
}

}  // namespace
}  // namespace tabrook
