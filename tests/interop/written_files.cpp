// tabrook-interop-writer DIR: writes databases through the object API by random sequences of
// table creation, added and deleted fields, inserts, growing and shrinking updates (long values
// of every size), deletes, commits and rollbacks; checks each against an in-memory model after
// every step and after reopening, and leaves the files in DIR for the independent readers to
// check.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>

#include "engine/dao/dao.h"
#include "engine/value/text_form.h"

using namespace tabrook;

namespace {

struct FieldModel {
    std::string name;
    int type;
    int size;
    // Bit 16 marks a counter field, whose number setRow predicts instead of setting. The 17 that
    // createTable uses has that bit (16 + 1).
    int attributes;
};

struct TableModel {
    // Entry c of a row belongs to fields[c], so addField and dropField change this list and the
    // rows together.
    std::vector<FieldModel> fields;
    std::vector<std::vector<std::string>> rows;  // text forms, "<null>" for Null
    // The last counter number the model expects to have been given; setRow increments it first, so
    // a table's first row expects 1.
    int32_t counter = 0;
};

using Model = std::map<std::string, TableModel>;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Makes each random change in both the database and model_, then compares the two. A new kind of
// step must change both sides alike, or the next checkAll throws a Failure.
class Writer {
public:
    Writer(std::string path, uint32_t seed) : path_(std::move(path)), rng_(seed) {}

    void run(int steps) {
        std::filesystem::remove(path_);
        db_ = DBEngine::instance().CreateDatabase(path_);
        for (int step = 0; step < steps; ++step) {
            // Kept for the messages of moveTo and checkAll. The check after reopening still names
            // the last step, 119 in a run of 120.
            step_ = step;
            const int action = pick(0, 99);
            // The first two steps make tables whatever was drawn, so randomTable has something to
            // choose from later. After that the bounds are cumulative percentages: insertRows
            // takes 10 to 59, half of the draws.
            if (model_.size() < 2 || action < 4) createTable();
            else if (action < 7) addField();
            else if (action < 10) dropField();
            else if (action < 60) insertRows();
            else if (action < 80) updateRow();
            else if (action < 92) deleteRow();
            else rolledBackChanges();
            checkAll();
        }
        db_.Close();
        db_ = DBEngine::instance().OpenDatabase(path_, true, false);
        checkAll();
        db_.Close();
    }

private:
    // Both ends are included. One generator serves all draws, so adding or removing a call shifts
    // what a seed produces from there on.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    std::string randomTable() {
        auto it = model_.begin();
        // Needs a non-empty model_, or the upper bound would be -1. The map orders names as text,
        // so T10 comes before T2.
        std::advance(it, pick(0, static_cast<int>(model_.size()) - 1));
        return it->first;
    }

    // A value of the field's type, with long values of every size class.
    Value randomValue(const FieldModel& f) {
        // About one value in ten is Null. Type 1 is excluded and, by the short circuit, uses up no
        // draw here.
        if (f.type != 1 && pick(0, 9) == 0) return Value();
        auto bytes = [&](size_t n) {
            std::vector<uint8_t> b(n);
            for (auto& x : b) x = static_cast<uint8_t>(pick(0, 255));
            return b;
        };
        // Whole pieces are added until there are at least n bytes, so a two-byte letter can pass n
        // by one: with 4 bytes of 5, "é" gives 6. Type 10 asks for at most half the field's size,
        // which leaves room for it.
        auto text = [&](size_t n) {
            std::string t;
            static const char* const pieces[] = {"a", "B", "z", " ", "é", "ß", "Ö", "1", "-", "'", "\"", "x"};
            while (t.size() < n) t += pieces[pick(0, 11)];
            return t;
        };
        // The last range overlaps the first two, so short values come up more often. Length 0 is
        // possible and gives an empty text or binary.
        auto longLength = [&] {
            switch (pick(0, 3)) {
                case 0: return static_cast<size_t>(pick(0, 31));
                case 1: return static_cast<size_t>(pick(32, 2036));
                case 2: return static_cast<size_t>(pick(2037, 9000));
                default: return static_cast<size_t>(pick(0, 300));
            }
        };
        switch (f.type) {
            case 1: return Value::boolean(pick(0, 1));
            case 2: return Value::byte(static_cast<uint8_t>(pick(0, 255)));
            case 3: return Value::integer(static_cast<int16_t>(pick(-32768, 32767)));
            case 4: return Value::longInt(pick(-2000000000, 2000000000));
            // The cast comes before the multiplication, as 1000000000 * 3 does not fit in a 32-bit
            // int.
            case 5: return Value::currency(Currency{static_cast<int64_t>(pick(-1000000000, 1000000000)) * 3});
            case 6: return Value::single(static_cast<float>(pick(-100000, 100000)) / 7.0f);
            case 7: return Value::dbl(static_cast<double>(pick(-1000000, 1000000)) / 13.0);
            // A whole day number plus whole seconds as a fraction of a day, below 1: 43200 /
            // 86400.0 adds 0.5.
            case 8: return Value::date(DateTime{static_cast<double>(pick(-60000, 110000)) + pick(0, 86399) / 86400.0});
            case 9: return Value::binary(bytes(static_cast<size_t>(pick(0, f.size))));
            case 10: return Value::text(text(static_cast<size_t>(pick(0, f.size / 2))));
            case 11: return Value::binary(bytes(longLength()));
            case 12: return Value::text(text(longLength()));
            case 15: {
                Guid g;
                for (auto& x : g.bytes) x = static_cast<uint8_t>(pick(0, 255));
                return Value::guid(g);
            }
        }
        return Value();
    }

    // No piece of randomValue's texts contains '<', so a random text cannot be mistaken for a
    // Null.
    static std::string textOfValue(const Value& v) { return v.isNull() ? "<null>" : textOf(v); }

    void createTable() {
        const std::string name = "T" + std::to_string(tables_++);
        static const FieldModel choices[] = {{"", 1, 0, 0},  {"", 2, 0, 0},   {"", 3, 0, 0},  {"", 4, 0, 0},
                                             {"", 5, 0, 0},  {"", 6, 0, 0},   {"", 7, 0, 0},  {"", 8, 0, 0},
                                             {"", 9, 40, 0}, {"", 10, 60, 0}, {"", 11, 0, 0}, {"", 12, 0, 0},
                                             {"", 15, 0, 0}, {"", 10, 255, 0}};
        TableModel table;
        if (pick(0, 1)) table.fields.push_back({"id", 4, 0, 17});
        const int count = pick(1, 7);
        for (int i = 0; i < count; ++i) {
            // A copy, so naming it leaves the shared list as it is. The bound 13 must follow the
            // list's 14 entries; type 10 is there twice, with sizes 60 and 255.
            FieldModel f = choices[pick(0, 13)];
            f.name = "f" + std::to_string(i);
            table.fields.push_back(f);
        }
        TableDef def = db_.CreateTableDef(name);
        // Appended in the model's order, because setRow, moveTo and checkAll match fields by
        // position.
        for (const auto& f : table.fields) {
            Field field = def.CreateField(f.name, f.type, f.size);
            if (f.attributes) field.SetAttributes(f.attributes);
            def.Fields().Append(field);
        }
        db_.TableDefs().Append(def);
        model_[name] = table;
    }

    void addField() {
        const std::string name = randomTable();
        TableModel& table = model_[name];
        // The g keeps clear of createTable's f names, and the number runs across tables, so the
        // name of a dropped field is not given again.
        FieldModel f{"g" + std::to_string(++addedFields_), pick(0, 1) ? 12 : 10, 30, 0};
        TableDef def = db_.TableDefs()[name];
        def.Fields().Append(def.CreateField(f.name, f.type, f.size));
        table.fields.push_back(f);
        // Rows stored before the field existed are expected to read Null in it.
        for (auto& row : table.rows) row.push_back("<null>");
    }

    // A field of a table of two or more leaves it: the rows keep their other values.
    void dropField() {
        const std::string name = randomTable();
        TableModel& table = model_[name];
        if (table.fields.size() < 2) return;
        // This can be the counter field; the table then has no field with bit 16 and its counter
        // is no longer used.
        const int c = pick(0, static_cast<int>(table.fields.size()) - 1);
        // The name is needed before the erase below, which moves the next field into position c.
        db_.TableDefs()[name].Fields().Delete(table.fields[c].name);
        table.fields.erase(table.fields.begin() + c);
        for (auto& row : table.rows) row.erase(row.begin() + c);
    }

    // Call between AddNew or Edit and Update. It changes the caller's row in place along with the
    // record, so the old values are gone when it returns.
    void setRow(Recordset& rs, TableModel& table, std::vector<std::string>& row, bool adding) {
        row.resize(table.fields.size(), "<null>");
        for (size_t c = 0; c < table.fields.size(); ++c) {
            const FieldModel& f = table.fields[c];
            if (f.attributes & 16) {
                if (adding) row[c] = std::to_string(++table.counter);
                continue;
            }
            // An update leaves about a third of the fields alone, in the record and the row alike.
            if (!adding && pick(0, 2) == 0) continue;
            Value v = randomValue(f);
            rs.Fields()[static_cast<int>(c)].SetValue(v);
            row[c] = f.type == 1 && v.isNull() ? "0" : textOfValue(v);
        }
    }

    void insertRows() {
        const std::string name = randomTable();
        TableModel& table = model_[name];
        Recordset rs = db_.OpenRecordset(name, dbOpenDynaset);
        const int count = pick(1, 30);
        for (int i = 0; i < count; ++i) {
            std::vector<std::string> row;
            rs.AddNew();
            setRow(rs, table, row, true);
            rs.Update();
            table.rows.push_back(row);
        }
        rs.Close();
    }

    // To the record holding the model's row: found by its values, as the rows' order can change
    // (a freed page is used again).
    void moveTo(Recordset& rs, const std::vector<std::string>& row) {
        // Stops at the first match, leaving rs there for Edit or Delete. Among duplicate rows it
        // does not matter which is taken, since the model cannot tell them apart.
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            std::vector<std::string> values;
            for (int c = 0; c < rs.Fields().Count(); ++c) values.push_back(textOfValue(rs.Fields()[c].GetValue()));
            if (values == row) return;
        }
        throw Failure(path_ + ": a row of the model is not in its table after step " + std::to_string(step_));
    }

    void updateRow() {
        const std::string name = randomTable();
        TableModel& table = model_[name];
        if (table.rows.empty()) return;
        const size_t index = static_cast<size_t>(pick(0, static_cast<int>(table.rows.size()) - 1));
        Recordset rs = db_.OpenRecordset(name, dbOpenDynaset);
        // Must come before setRow, which overwrites the values this search compares.
        moveTo(rs, table.rows[index]);
        rs.Edit();
        setRow(rs, table, table.rows[index], false);
        rs.Update();
        rs.Close();
    }

    void deleteRow() {
        const std::string name = randomTable();
        TableModel& table = model_[name];
        if (table.rows.empty()) return;
        const size_t index = static_cast<size_t>(pick(0, static_cast<int>(table.rows.size()) - 1));
        Recordset rs = db_.OpenRecordset(name, dbOpenDynaset);
        moveTo(rs, table.rows[index]);
        rs.Delete();
        rs.Close();
        table.rows.erase(table.rows.begin() + static_cast<long>(index));
    }

    // Changes inside a transaction that is rolled back: the model stays as it was, except the
    // counter, which is never reused.
    void rolledBackChanges() {
        Workspace ws = DBEngine::instance().Workspaces(0);
        // A copy of the whole model, taken before the helpers below change model_ as they would
        // outside a transaction.
        const Model saved = model_;
        ws.BeginTrans();
        for (int i = 0; i < 3; ++i) {
            insertRows();
            updateRow();
            deleteRow();
        }
        ws.Rollback();
        // This puts each table's counter back too: if it stood at 12 before the transaction, the
        // next insert expects 13, whatever was inserted in between.
        model_ = saved;
    }

    void checkAll() {
        for (auto& [name, table] : model_) {
            Recordset rs = db_.OpenRecordset(name, dbOpenSnapshot);
            std::vector<std::vector<std::string>> rows;
            for (; !rs.Eof(); rs.MoveNext()) {
                std::vector<std::string> row;
                for (int c = 0; c < rs.Fields().Count(); ++c) row.push_back(textOfValue(rs.Fields()[c].GetValue()));
                rows.push_back(row);
            }
            rs.Close();
            // Sorting a copy keeps the model's own row order. Comparing sorted lists ignores
            // storage order but still counts duplicates.
            auto expected = table.rows;
            std::sort(rows.begin(), rows.end());
            std::sort(expected.begin(), expected.end());
            if (rows != expected)
                throw Failure(path_ + ": table " + name + " differs from the model after step " + std::to_string(step_));
            // This count comes from the table definition, not from the rows just read, so it can
            // be wrong even when the rows match.
            if (db_.TableDefs()[name].RecordCount() != static_cast<int64_t>(table.rows.size()))
                throw Failure(path_ + ": table " + name + " counts the wrong number of rows");
        }
    }

    std::string path_;
    std::mt19937 rng_;
    Database db_{nullptr};
    Model model_;
    int tables_ = 0;
    int addedFields_ = 0;
    int step_ = 0;
};

}  // namespace

// A database whose table has required fields (NOT NULL), for the readers to read like any other;
// checks that the fields read back required and that a Null there is refused.
void writeRequiredFields(const std::string& path) {
    std::filesystem::remove(path);
    Database db = DBEngine::instance().CreateDatabase(path);
    db.Execute("CREATE TABLE Required (ID COUNTER PRIMARY KEY, Name TEXT(40) NOT NULL, Notes MEMO NOT NULL, Age SHORT)");
    db.Execute("INSERT INTO Required (Name, Notes, Age) VALUES ('Ann', 'short', 30)");
    // Age is left out and may be Null, while the 3000-character Notes gives a required field a
    // long value.
    db.Execute("INSERT INTO Required (Name, Notes) VALUES ('Bob', '" + std::string(3000, 'n') + "')");
    bool refused = false;
    try {
        db.Execute("INSERT INTO Required (Name) VALUES ('no notes')");
    } catch (const EngineError& e) {
        // Any other error number leaves refused false, so it ends in the Failure below as well.
        refused = e.number == 3314;
    }
    if (!refused) throw Failure(path + ": a Null in a required field was not refused with 3314");
    db.Close();
    db = DBEngine::instance().OpenDatabase(path);
    Fields fields = db.TableDefs()["Required"].Fields();
    // Positions follow the CREATE TABLE: 1 is Name and 2 is Notes. ID at 0 is expected not to read
    // as Required, although it is the primary key.
    for (int i = 0; i < fields.Count(); ++i)
        if (fields[i].Required() != (i == 1 || i == 2))
            throw Failure(path + ": field " + fields[i].Name() + " read back with the wrong Required");
    db.Close();
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tabrook-interop-writer DIR\n";
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    try {
        // Each seed has its own Writer and file. The first exception ends the whole run, and files
        // already written stay in DIR.
        for (uint32_t seed : {1u, 2u, 3u}) Writer(std::string(argv[1]) + "/written" + std::to_string(seed) + ".mdb", seed).run(120);
        writeRequiredFields(std::string(argv[1]) + "/required.mdb");
    } catch (const EngineError& e) {
        std::cerr << "error " << e.number << ": " << e.text << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    // Three seeds and required.mdb make the 4; change it along with the seed list.
    std::cout << "wrote and checked 4 databases\n";
    return 0;
}
