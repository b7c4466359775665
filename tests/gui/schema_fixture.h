// The structure-command tests' fixture: the main window on a database made for the test (or a
// copy of a sample file), the field and table selections made by mouse clicks, and a look at
// the file itself afterwards: closed, checked for consistency, reopened and read.
#pragma once

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "engine/maint/check_database.h"
#include "engine/storage/vfs.h"
#include "tests/fixtures/structure_samples.h"
#include "tests/gui/tbrk_fixture.h"
#include "ui/message_box.h"
#include "ui/screen.h"

#include "engine/value/text_form.h"

namespace tabrook {
// Values in test failures: kind and text form.
inline void PrintTo(const Value& value, std::ostream* os) {
    *os << (value.isNull()
                ? std::string("Null")
                : "<" + std::to_string(int(value.kind())) + ">" + textOf(value).substr(0, 40));
}
}  // namespace tabrook

namespace tabrook::testing {

// Text, numbers, a date with time, Boolean, Memo and Long Binary, a primary key and an index.
inline const std::vector<SampleField>& peopleFields() {
    static const std::vector<SampleField> fields = {
        {"id", DataType::Long, 0, fieldattr::AutoIncrement},
        {"Name", DataType::Text, 50, 0},
        {"City", DataType::Text, 30, 0},
        {"Amount", DataType::Currency, 0, 0},
        {"Born", DataType::Date, 0, 0},
        {"Ratio", DataType::Single, 0, 0},
        {"Measure", DataType::Double, 0, 0},
        {"Flag", DataType::Boolean, 0, 0},
        {"Count", DataType::Integer, 0, 0},
        {"Small", DataType::Byte, 0, 0},
        {"Notes", DataType::Memo, 0, 0},
        {"Pic", DataType::LongBinary, 0, 0},
    };
    return fields;
}

// Rows with ids 3, 8 and 20 (gaps kept by every rebuild); the third is Null everywhere it can be
// (a Boolean cannot hold Null: the engine stores False).
inline std::vector<std::vector<Value>> peopleRows() {
    return {
        {Value::longInt(3), Value::text("Ann"), Value::text("Oslo"), Value::currency({123456}),
         Value::date({45292 + (12 * 3600 + 30 * 60 + 15) / 86400.0}), Value::single(0.1f),
         Value::dbl(1.0 / 3), Value::boolean(true), Value::integer(-7), Value::byte(255),
         Value::text(patternText(3000, 'a')), Value::binary(patternBytes(5000, 9))},
        {Value::longInt(8), Value::text("Bo"), Value::text("Rome"), Value::currency({-5}),
         Value::date({1.25}), Value::single(-3.25e38f), Value::dbl(-1e-300), Value::boolean(false),
         Value::integer(32767), Value::byte(0), Value::text("short"), Value::binary({0, 1, 2})},
        {Value::longInt(20), Value(), Value(), Value(), Value(), Value(), Value(),
         Value::boolean(false), Value(), Value(), Value(), Value()},
    };
}

class SchemaTest : public TbrkTest {
  protected:
    // A new database "shop.mdb" with People (rows above, PrimaryKey on id, City on +City) and
    // Words (one Text field with texts that read as numbers, dates or neither, and a Null).
    std::string makeShop() {
        path = dir.file("shop.mdb");
        std::filesystem::remove(path);
        Database db = DBEngine::instance().CreateDatabase(path);
        TableDef people = db.CreateTableDef("People");
        for (const SampleField& f : peopleFields()) {
            Field field = people.CreateField(f.name, int(f.type), f.size);
            if (f.attributes) field.SetAttributes(f.attributes);
            people.Fields().Append(field);
        }
        Index key = people.CreateIndex("PrimaryKey");
        key.SetFields("+id");
        key.SetPrimary(true);
        people.Indexes().Append(key);
        Index city = people.CreateIndex("City");
        city.SetFields("+City");
        people.Indexes().Append(city);
        db.TableDefs().Append(people);
        addRows(db, "People", peopleRows());
        appendTable(db, "Words", {{"Word", DataType::Text, 20, 0}});
        addRows(db, "Words",
                {{Value::text("12")},
                 {Value::text("40000")},
                 {Value::text("2024-03-01 10:30:00")},
                 {Value::text("abc")},
                 {Value()}});
        db.Close();
        return path;
    }
    void openShop() {
        makeShop();
        openFile(path);
    }
    // Clicks table `table` and field `field` of the main window.
    void select(const std::string& table, int field = -1) {
        clickTable(table);
        if (field >= 0) clickField(field);
    }
    // Closes the window's database, checks the file and reopens it on its own.
    Database reopen() {
        if (!AppState.DbTitle.empty()) {
            AppState.Db->Close();
            AppState.DbTitle.clear();
        }
        EXPECT_EQ(checkDatabase(posixVfs(), path), std::vector<std::string>{}) << path;
        return DBEngine::instance().OpenDatabase(path);
    }
    // The user tables of `db`, sorted.
    static std::vector<std::string> sortedTables(Database& db) {
        std::vector<std::string> names = tableNames(db);
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> listedTables() const {
        std::vector<std::string> names;
        for (int i = 0; i < form->List1.ListCount(); ++i) names.push_back(form->List1.List(i));
        return names;
    }
    // The texts of the message boxes shown, in order.
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const Prompt& p : script.messages()) texts.push_back(p.text);
        return texts;
    }
    // The error box's text for `section` and an error `number`, as far as the number.
    static bool isErrorBox(const Prompt& p, const std::string& section, int number) {
        const std::string head = "Please note the following...\r\nin section " + section + "\r\n";
        const std::string tail = "  No." + std::to_string(number);
        return p.title == "TBRK Message" && p.style == 64 && p.text.rfind(head, 0) == 0 &&
               p.text.size() >= tail.size() &&
               p.text.compare(p.text.size() - tail.size(), tail.size(), tail) == 0;
    }

    std::string path;
};

}  // namespace tabrook::testing
