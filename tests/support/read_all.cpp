// readAll: every table read in scan order, each failure kept beside the table it hit.
#include "tests/support/read_all.h"

#include "engine/dao/dao.h"

namespace tabrook::testing {
namespace {

// Reads a database through the object API and turns exceptions into recorded results, so that one
// damaged table does not stop the reading of the others. capture wraps three levels: the whole
// file, each table and the relationships. The bodies fill their result by reference, which means
// rows read before a failure stay in it beside the error. Index walks come last for a table and
// compare their counts with the rows already read.
template <typename Result, typename Body>
void capture(Result& result, Body body) {
    try {
        body();
    } catch (const EngineError& e) {
        result.error = e.number;
        result.text = e.text;
    } catch (const std::exception& e) {
        result.error = -1;
        result.text = std::string("unexpected exception: ") + e.what();
    }
}

// Joins the bookmark's bytes with the highest first, then drops the lowest byte: 00 01 2C 05
// becomes 0x00012C05, and the page is 0x12C, or 300.
uint32_t pageOfBookmark(const Bookmark& bookmark) {
    uint32_t pointer = 0;
    for (char c : bookmark) pointer = (pointer << 8) | static_cast<uint8_t>(c);
    return pointer >> 8;
}

void walkIndex(Database& db, const std::string& table, const std::string& index, size_t rows) {
    Recordset rs = db.OpenRecordset(table, dbOpenTable);
    rs.SetIndex(index);
    size_t forwards = 0;
    for (; !rs.Eof(); rs.MoveNext()) ++forwards;
    size_t backwards = 0;
    // An empty index skips the backward walk, leaving both counts at 0.
    if (forwards > 0)
        for (rs.MoveLast(); !rs.Bof(); rs.MovePrevious()) ++backwards;
    rs.Close();
    // Fewer entries than rows is accepted; more entries, or a different count in the two
    // directions, is reported as damage. The throw ends up in the table's own result through
    // capture in readTable.
    if (forwards != backwards || forwards > rows)
        throw EngineError(err::DamagedFile, "index \"" + index + "\" of \"" + table + "\" walks " +
                                                std::to_string(forwards) + " entries forwards, " +
                                                std::to_string(backwards) + " backwards, over " +
                                                std::to_string(rows) + " rows");
}

TableContent readTable(Database& db, const std::string& name, bool walkIndexes) {
    TableContent content;
    capture(content, [&] {
        TableDef def = db.TableDefs()[name];
        // The value is dropped; the call is made so that a failure in it gets recorded. The same
        // goes for FieldSize and for the index's Fields below.
        def.RecordCount();
        Fields fields = def.Fields();
        for (int i = 0; i < fields.Count(); ++i) {
            const int type = fields[i].Type();
            content.longFields.push_back(type == static_cast<int>(DataType::Memo) ||
                                         type == static_cast<int>(DataType::LongBinary));
        }
        Recordset rs = db.OpenRecordset(name, dbOpenSnapshot);
        Fields values = rs.Fields();
        for (; !rs.Eof(); rs.MoveNext()) {
            std::vector<Value> row;
            for (int i = 0; i < values.Count(); ++i) {
                row.push_back(values[i].GetValue());
                values[i].FieldSize();
            }
            content.rows.push_back(std::move(row));
            // Pushed together with the row, keeping pages[i] the page of rows[i].
            content.pages.push_back(pageOfBookmark(rs.GetBookmark()));
        }
        rs.Close();
        // Leaves the lambda, not readTable; the content is still returned.
        if (!walkIndexes) return;
        Indexes indexes = def.Indexes();
        for (int i = 0; i < indexes.Count(); ++i) {
            Index index = indexes[i];
            index.Fields();
            walkIndex(db, name, index.Name(), content.rows.size());
        }
    });
    return content;
}

}  // namespace

FileContent readAll(const std::string& path, bool walkIndexes) {
    FileContent content;
    capture(content, [&] {
        Database db = DBEngine::instance().OpenDatabase(path, true, true);
        // Names are gathered before any table is read. An error while listing them is recorded for
        // the file, and no table is then read.
        std::vector<std::string> names;
        TableDefs defs = db.TableDefs();
        for (int i = 0; i < defs.Count(); ++i) names.push_back(defs[i].Name());
        for (const std::string& name : names)
            content.tables[name] = readTable(db, name, walkIndexes);
        TableContent relations;
        capture(relations, [&] {
            Relations all = db.Relations();
            for (int i = 0; i < all.Count(); ++i) all[i].Name();
        });
        // The entry is added just on failure, so its presence in the map already signals an error.
        if (relations.error != 0) content.tables["(relationships)"] = relations;
        db.Close();
    });
    return content;
}

}  // namespace tabrook::testing
