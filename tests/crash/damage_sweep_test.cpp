// The damage sweep: every page of every sample file and of a larger file of ours is zeroed,
// filled with noise and has single bits flipped, one case at a time. Reading everything, check
// and repair end in results or EngineErrors, within a time limit, without touching the file
// until repair; the repaired file checks clean and keeps every row of every undamaged page of
// each table whose definition, catalog row and page map holder are undamaged.
// TABROOK_DAMAGE_STRIDE (default 6) sweeps every n-th page, TABROOK_DAMAGE_FLIPS (default 2)
// flips that many bits per page; scripts/damage_sweep.sh runs the full sweep (1 and 8).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "engine/dao/dao.h"
#include "engine/maint/check_database.h"
#include "engine/maint/repair_database.h"
#include "engine/value/text_form.h"
#include "tests/support/file_bytes.h"
#include "tests/support/fixture_files.h"
#include "tests/support/hang_guard.h"
#include "tests/support/read_all.h"

namespace tabrook {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::FileContent;
using testing::readAll;
using testing::TempDir;

constexpr size_t kPage = 2048;
constexpr uint8_t kDataPageType = 0x01;
constexpr uint8_t kTdefPageType = 0x02;

int envOr(const char* name, int fallback) {
    const char* text = std::getenv(name);
    // Unset or empty gives the fallback. Otherwise the result is at least 1, even for "0" or text
    // that is no number, which keeps the stride valid as a divisor.
    return text && *text ? std::max(1, std::atoi(text)) : fallback;
}

// A row as matched after repair: its fields but the long ones, which repair may set to Null.
std::string shortFieldsKey(const std::vector<Value>& row, const std::vector<bool>& longFields) {
    std::string key;
    for (size_t i = 0; i < row.size(); ++i) {
        if (i < longFields.size() && longFields[i]) continue;
        // The kind keeps a number 1 apart from a text "1", and the closing separator keeps
        // neighbouring fields from running together. Rows that differ only in long fields share a
        // key, which is why countLosses() uses a multiset.
        key += std::to_string(static_cast<int>(row[i].kind())) + ":" + textOf(row[i]) + "\x1f";
    }
    return key;
}

bool isEngineTable(const std::string& name) {
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    return name.rfind("MSys", 0) == 0;
}

// A file of ours, larger than the samples: three tables with long values and indexes.
Bytes ourLargerFile() {
    TempDir dir;
    const std::string path = dir.file("ours.mdb");
    Database db = DBEngine::instance().CreateDatabase(path);
    // The fixed seed gives the same rows on every run, so a failing page can be met again.
    std::mt19937 random(42);
    for (int t = 0; t < 3; ++t) {
        const std::string name = "Table" + std::to_string(t);
        TableDef def = db.CreateTableDef(name);
        def.Fields().Append(def.CreateField("Id", static_cast<int>(DataType::Long)));
        def.Fields().Append(def.CreateField("Name", static_cast<int>(DataType::Text), 30));
        def.Fields().Append(def.CreateField("Amount", static_cast<int>(DataType::Currency)));
        def.Fields().Append(def.CreateField("Notes", static_cast<int>(DataType::Memo)));
        Index primary = def.CreateIndex("PrimaryKey");
        primary.SetFields("Id");
        primary.SetPrimary(true);
        def.Indexes().Append(primary);
        Index byName = def.CreateIndex("ByName");
        byName.SetFields("Name");
        def.Indexes().Append(byName);
        db.TableDefs().Append(def);
        Recordset rs = db.OpenRecordset(name, dbOpenTable);
        for (int i = 0; i < 400; ++i) {
            rs.AddNew();
            Fields f = rs.Fields();
            f["Id"].SetValue(Value::longInt(i));
            f["Name"].SetValue(Value::text("name " + std::to_string(random() % 1000)));
            f["Amount"].SetValue(
                Value::currency(Currency{static_cast<int64_t>(random() % 10000000)}));
            // Every third row has notes: 20..319 letters in general, but 20..5019 where i is also
            // a multiple of 9. Row 3 thus gets a short one, row 9 possibly a long one, row 4 none.
            if (i % 3 == 0)
                f["Notes"].SetValue(
                    Value::text(std::string(20 + random() % (i % 9 ? 300 : 5000), 'a' + t)));
            rs.Update();
        }
        rs.Close();
    }
    db.Close();
    // The bytes are taken after the close and before `dir` goes out of scope with the file.
    return testing::readFileBytes(path);
}

struct Figures {
    int cases = 0;
    int pages = 0;
    int repaired = 0;
    int unrepairable = 0;     // repair refused: the header or the catalog's definition was hit
    size_t rowsExpected = 0;  // rows on undamaged pages of tables whose structure was not hit
    size_t rowsKept = 0;
    size_t rowsInHitTables = 0;  // rows of tables whose definition or catalog row was hit
    size_t rowsKeptInHitTables = 0;
};

// Keeps the intact bytes of one file and what was read from them as the baseline. Every case
// starts from a complete damaged copy, so no case builds on the damage or the repair of another.
class Sweep {
  public:
    Sweep(std::string name, Bytes bytes) : name_(std::move(name)), original_(std::move(bytes)) {
        const std::string path = write(original_);
        baseline_ = readAll(path, false);
        catalogPages_.insert(0);
        catalogPages_.insert(1);
        for (uint32_t p = 0; p < pageCount(); ++p) {
            const uint8_t* page = original_.data() + p * kPage;
            // A data page with zero in the four bytes at offset 4, where its owner would stand,
            // counts as a map holder. Damage there can cost a table rows on other pages, so it is
            // counted with the structure.
            const bool mapHolder =
                page[0] == kDataPageType && testing::getU32(original_, p * kPage + 4) == 0;
            if (page[0] == kTdefPageType || mapHolder) catalogPages_.insert(p);
        }
        // The catalog's rows lie on ordinary data pages that the loop above doesn't pick out, so
        // they are added from the baseline reading.
        if (auto it = baseline_.tables.find("MSysObjects"); it != baseline_.tables.end())
            catalogPages_.insert(it->second.pages.begin(), it->second.pages.end());
    }

    // The division drops a trailing part of a page, so such a remainder is never damaged.
    uint32_t pageCount() const { return static_cast<uint32_t>(original_.size() / kPage); }
    const FileContent& baseline() const { return baseline_; }
    const Figures& figures() const { return figures_; }

    void run(uint32_t page, const Bytes& damaged, const std::string& how) {
        const std::string label = name_ + " page " + std::to_string(page) + " " + how;
        SCOPED_TRACE(label);
        ++figures_.cases;
        const std::string path = write(damaged);
        // One guard lives until the end of the function, so the 60 seconds cover the reads, both
        // checks and the repair together.
        testing::HangGuard guard(label, std::chrono::seconds(60));

        const FileContent read = readAll(path);
        // Errors are expected from a damaged file; only -1 fails the case here.
        EXPECT_NE(read.error, -1) << read.text;
        for (const auto& [table, content] : read.tables)
            EXPECT_NE(content.error, -1) << table << ": " << content.text;
        try {
            // The problems found are ignored at this point, because the damage may or may not
            // show. What matters is that the check returns without throwing.
            checkDatabase(posixVfs(), path);
        } catch (const EngineError& e) {
            ADD_FAILURE() << "check threw " << e.number << ": " << e.text;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "check threw an exception that is no EngineError: " << e.what();
        }
        // This has to come before the repair, which may change the file. Being an ASSERT, it
        // leaves run() on failure, and sweepFile() then stops after this page.
        ASSERT_EQ(testing::readFileBytes(path), damaged) << "reading or checking changed the file";

        try {
            repairDatabase(posixVfs(), path);
        } catch (const EngineError& e) {
            // Only these two error numbers count as a refusal; another one fails the case.
            EXPECT_TRUE(e.number == err::DamagedFile || e.number == err::NotJet3Database)
                << e.number << ": " << e.text;
            EXPECT_EQ(testing::readFileBytes(path), damaged) << "a failed repair changed the file";
            EXPECT_FALSE(fs::exists(path + ".repairing")) << "a failed repair left its work file";
            ++figures_.unrepairable;
            // A refusal keeps nothing, so all rows on other pages count as lost. If the page isn't
            // in catalogPages_, the comparison in countLosses() then fails: refusing is accepted
            // only for structural damage, or where no rows were at stake.
            countLosses(page, FileContent{}, true);
            return;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "repair threw an exception that is no EngineError: " << e.what();
            return;
        }
        ++figures_.repaired;
        const std::vector<std::string> problems = checkDatabase(posixVfs(), path);
        // The message is evaluated only when the expectation fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(problems.empty())
            << "the repaired file does not check clean: " << problems.front();
        const FileContent repaired = readAll(path);
        EXPECT_EQ(repaired.error, 0) << repaired.text;
        for (const auto& [table, content] : repaired.tables)
            EXPECT_EQ(content.error, 0) << "repaired table " << table << ": " << content.text;
        countLosses(page, repaired, false);
    }

  private:
    std::string write(const Bytes& bytes) {
        const std::string path = dir_.file("damaged.mdb");
        // Every case reuses one path, so files left beside it, such as a journal or the repair's
        // work file, must go first or they could affect the next case.
        for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove(entry.path());
        testing::writeFileBytes(path, bytes);
        return path;
    }

    // Compares the repaired rows with the rows of the undamaged pages.
    void countLosses(uint32_t page, const FileContent& repaired, bool nothingKept) {
        const bool structureHit = catalogPages_.count(page) > 0;
        for (const auto& [name, before] : baseline_.tables) {
            // A table that couldn't be read in the intact file gives no rows to compare against.
            if (isEngineTable(name) || before.error != 0) continue;
            std::multiset<std::string> kept;
            if (!nothingKept) {
                if (auto it = repaired.tables.find(name); it != repaired.tables.end())
                    for (const auto& row : it->second.rows)
                        kept.insert(shortFieldsKey(row, it->second.longFields));
            }
            size_t expected = 0;
            size_t found = 0;
            for (size_t i = 0; i < before.rows.size(); ++i) {
                // Rows on the damaged page are left out even if the repair saved them, so the
                // figures cover only what had to survive.
                if (before.pages[i] == page) continue;
                ++expected;
                auto match = kept.find(shortFieldsKey(before.rows[i], before.longFields));
                if (match == kept.end()) continue;
                // Each match is used up, so duplicates are counted properly: two equal rows before
                // and one after give expected 2, found 1.
                kept.erase(match);
                ++found;
            }
            if (structureHit) {
                // With the structure hit, losses are only added up for the printed figures; the
                // strict comparison is in the other branch.
                figures_.rowsInHitTables += expected;
                figures_.rowsKeptInHitTables += found;
            } else {
                figures_.rowsExpected += expected;
                figures_.rowsKept += found;
                EXPECT_EQ(found, expected)
                    << "table " << name << ": rows of undamaged pages lost by repair";
            }
        }
    }

    std::string name_;
    Bytes original_;
    TempDir dir_;
    FileContent baseline_;
    // The header, the definitions, the catalog's rows and the pages of usage maps owned by none.
    std::set<uint32_t> catalogPages_;
    Figures figures_;
};

void sweepFile(const std::string& name, const Bytes& bytes) {
    const int stride = envOr("TABROOK_DAMAGE_STRIDE", 6);
    const int flips = envOr("TABROOK_DAMAGE_FLIPS", 2);
    Sweep sweep(name, bytes);
    ASSERT_EQ(sweep.baseline().error, 0) << sweep.baseline().text;
    // With a fixed seed, the same stride and flips give the same noise and bits again. Changing
    // either setting shifts the sequence for later pages.
    std::mt19937 random(0xDA3A6E);
    for (uint32_t page = 0; page < sweep.pageCount(); ++page) {
        // The length of the name shifts the starting page, so files with names of different
        // lengths can be sampled at different pages. With stride 6, "ours" (4) gets pages 2, 8, 14
        // and so on.
        if ((page + name.size()) % stride != 0) continue;
        // Each case damages a fresh copy, so the zeros, the noise and the flipped bits never add
        // up.
        Bytes zeroed = bytes;
        std::fill_n(zeroed.begin() + page * kPage, kPage, 0);
        sweep.run(page, zeroed, "zeroed");
        Bytes noise = bytes;
        for (size_t i = 0; i < kPage; ++i) noise[page * kPage + i] = static_cast<uint8_t>(random());
        sweep.run(page, noise, "noise");
        for (int f = 0; f < flips; ++f) {
            Bytes flipped = bytes;
            // The bit is 0..16383 within the page: bit 10 lies in byte 1 under the mask 4.
            const size_t bit = random() % (kPage * 8);
            flipped[page * kPage + bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            sweep.run(page, flipped, "bit " + std::to_string(bit) + " flipped");
        }
        // A failed ASSERT in run() only returns from run(), so the loop has to look for it here.
        // Failed EXPECTs let the sweep go on and report more pages.
        if (::testing::Test::HasFatalFailure()) return;
    }
    const Figures& f = sweep.figures();
    std::printf(
        "damage figures: %s: %u pages, %d cases, %d repaired, %d refused; rows of undamaged pages "
        "kept %zu of %zu; where a definition or the catalog was hit %zu of %zu\n",
        name.c_str(), sweep.pageCount(), f.cases, f.repaired, f.unrepairable, f.rowsKept,
        f.rowsExpected, f.rowsKeptInHitTables, f.rowsInHitTables);
}

class DamageSweep : public ::testing::TestWithParam<std::string> {};

TEST_P(DamageSweep, EveryPageDamagedReadsChecksAndRepairsKeepingTheRowsOfUndamagedPages) {
    const std::string name = GetParam();
    if (name == "ours") {
        // Our own file is built on the spot and handled before REQUIRE_FIXTURES(), so this case
        // doesn't depend on the samples.
        sweepFile(name, ourLargerFile());
        return;
    }
    REQUIRE_FIXTURES();
    sweepFile(name, testing::readFileBytes((testing::fixturesDir() / name).string()));
}

std::vector<std::string> sweptFiles() {
    std::vector<std::string> names = testing::fixtureNames();
    // Added whatever fixtureNames() returns, so the suite always has at least one parameter.
    names.push_back("ours");
    return names;
}

std::string testName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name;
    // GoogleTest accepts only letters, digits and underscores here: "a.mdb" becomes "a_mdb". Names
    // must also stay distinct after this, so two files may not differ in punctuation alone. The
    // cast is needed because isalnum() is undefined for negative values.
    for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, DamageSweep, ::testing::ValuesIn(sweptFiles()), testName);

}  // namespace
}  // namespace tabrook
