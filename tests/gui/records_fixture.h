// The record viewer tests' fixture: a database made with the engine (one table of given fields,
// rows and indexes) opened in the main window, the table (and a field) clicked, and the viewer
// opened through View Records with a scripted step acting on its real controls.
#pragma once

#include <QApplication>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "engine/dao/dao.h"
#include "engine/value/text_form.h"
#include "records/rec_view.h"
#include "shell/app_state.h"
#include "tests/gui/gui_helpers.h"
#include "tests/gui/tbrk_fixture.h"

namespace tabrook::testing {

struct FieldSpec {
    std::string name;
    int type;
    int32_t size = 0;
    int32_t attributes = 0;
};

struct IndexSpec {
    std::string name;
    std::string fields;  // "+F1;-F2"
    bool unique = false;
    bool primary = false;
};

using Row = std::vector<Value>;

class RecViewTest : public TbrkTest {
  public:
    // Creates `file` in the temporary folder with table `table` and opens it in the main window.
    std::string makeTable(const std::string& table, const std::vector<FieldSpec>& fields,
                          const std::vector<Row>& rows, const std::vector<IndexSpec>& indexes = {},
                          const std::string& file = "rec.mdb") {
        const std::string path = dir.file(file);
        {
            Database db = DBEngine::instance().CreateDatabase(path);
            TableDef def = db.CreateTableDef(table);
            for (const FieldSpec& f : fields) {
                Field field = def.CreateField(f.name, f.type, f.size);
                if (f.attributes) field.SetAttributes(f.attributes);
                def.Fields().Append(field);
            }
            for (const IndexSpec& i : indexes) {
                Index index = def.CreateIndex(i.name);
                index.SetFields(i.fields);
                index.SetUnique(i.unique);
                index.SetPrimary(i.primary);
                def.Indexes().Append(index);
            }
            db.TableDefs().Append(def);
            insertRows(db, table, rows);
            db.Close();
        }
        openFile(path);
        return path;
    }

    static void insertRows(Database& db, const std::string& table, const std::vector<Row>& rows) {
        Recordset rs = db.OpenRecordset(table, dbOpenDynaset);
        for (const Row& row : rows) {
            rs.AddNew();
            for (size_t i = 0; i < row.size(); ++i)
                if (!row[i].isNull()) rs.Fields()[static_cast<int>(i)].SetValue(row[i]);
            rs.Update();
        }
        rs.Close();
    }

    // Clicks `table` (and field `field` when >= 0), then opens the viewer and runs `step` on it;
    // the viewer is closed with its Close button unless the step closed it.
    void view(const std::string& table, int field, const std::function<void(RecView&)>& step) {
        clickTable(table);
        if (field >= 0) clickField(field);
        script.onModal([&](ui::Form& shown) {
            auto& viewer = dynamic_cast<RecView&>(shown);
            step(viewer);
            if (!viewer.IsUnloaded()) viewer.Close_Btn.button()->click();
        });
        form->View_Op.action()->trigger();
    }

    // All rows of `table` as texts, in stored order, read with a fresh recordset.
    static std::vector<std::vector<std::string>> tableTexts(const std::string& table);

    // Types `text` into a box with real key events, as a user does.
    static void typeInto(ui::TextBox& box, const std::string& text) {
        QTest::keyClicks(box.widget(), QString::fromStdString(text));
    }
    // Selects the whole text of a box and types `text` over it.
    static void retype(ui::TextBox& box, const std::string& text) {
        box.lineEdit()->selectAll();
        typeInto(box, text);
    }
    // Gives the viewer the focus in box `i`, so keys reach it as they would on screen.
    static void focusBox(RecView& viewer, int i) {
        viewer.window().activateWindow();
        viewer.tValue[i]->SetFocus();
        QApplication::processEvents();
    }
    static void press(RecView& viewer, int i, Qt::Key key) {
        focusBox(viewer, i);
        QTest::keyClick(viewer.tValue[i]->widget(), key);
    }
    static std::vector<std::string> boxTexts(RecView& viewer) {
        std::vector<std::string> texts;
        for (ui::TextBox* box : viewer.tValue) texts.push_back(box->Text());
        return texts;
    }
};

inline std::vector<std::vector<std::string>> RecViewTest::tableTexts(const std::string& table) {
    std::vector<std::vector<std::string>> out;
    Recordset rs = AppState.Db->OpenRecordset(table, dbOpenDynaset);
    while (!rs.Eof()) {
        std::vector<std::string> row;
        for (int i = 0; i < rs.Fields().Count(); ++i)
            row.push_back(textOf(rs.Fields()[i].GetValue()));
        out.push_back(std::move(row));
        rs.MoveNext();
    }
    rs.Close();
    return out;
}

}  // namespace tabrook::testing
