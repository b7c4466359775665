// RebuildTable, CopyTable and CopyRows.
#include "schema/rebuild_table.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "engine/dao/dao.h"
#include "schema/replaced_value.h"
#include "schema/text_round_trip.h"
#include "shell/app_state.h"
#include "shell/error_trap.h"
#include "shell/show_error.h"
#include "ui/message_box.h"

namespace tabrook {
namespace {

// Replaces a table by copying it under another name and deleting the source, once into TempDest
// and once out of it. RebuildTable first refuses related tables, then runs CopyTable for each
// pass; CopyTable creates the new definition, lets CopyRows fill and index it, and deletes the
// source only if that returned -1. The database, workspace and field position come from AppState,
// so FieldIndex must stay put during a rebuild. RebuildProgress is updated along the way and
// remains readable after an exception.
constexpr int kInRelationship = 3303;

// Ignores case, so "Orders" matches "ORDERS". The four-iterator std::equal also returns false for
// different lengths instead of reading past the shorter name.
bool sameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

// A table that takes part in a relationship cannot be deleted, so its rebuild would stop after
// copying every row: refuse it before anything is created.
void refuseTableInRelationship(const std::string& table) {
    const Relations relations = AppState.Db->Relations();
    for (int i = 0; i < relations.Count(); ++i) {
        const Relation relation = relations[i];
        // Either end of a relationship is enough to refuse the table.
        if (sameName(relation.Table(), table) || sameName(relation.ForeignTable(), table))
            throw EngineError(kInRelationship,
                              "table '" + table + "' is part of relationship '" + relation.Name() +
                                  "'; delete the relationship before changing the table");
    }
}

// Types 1 to 8 become Fixed, except type 4 with AutoIncrement set; types 10 and 12 become
// Variable. Any other type keeps the source's attributes.
int32_t replacedAttributes(const FieldChange& change, const Field& source) {
    if (change.NewType >= 1 && change.NewType <= 8)
        return change.NewType == 4 && change.AutoIncrement ? fieldattr::AutoIncrement
                                                           : fieldattr::Fixed;
    if (change.NewType == 10 || change.NewType == 12) return fieldattr::Variable;
    return source.Attributes();
}

// Values that have no text form the engine reads back as themselves travel unchanged.
bool carriedAsValue(int type) {
    return type == 9 || type == 11 || type == 15;
}

// The index is only created here; the caller appends it. CopyTable uses this to test the
// definition and CopyRows to build the real indexes, so both work from the same settings.
Index makeIndex(const TableDef& table, const IndexCopy& copy) {
    Index index = table.CreateIndex(copy.name);
    index.SetFieldList(copy.fields);
    index.SetUnique(copy.unique);
    index.SetPrimary(copy.primary);
    return index;
}

// An AddNew may still be pending after a failed row, so it is cancelled before closing. The try
// sits inside the loop so that trouble with one set does not leave the other open.
void closeQuietly(std::vector<Recordset>& sets) {
    for (Recordset& rs : sets) {
        try {
            if (rs.EditMode() != Recordset::dbEditNone) rs.CancelUpdate();
            rs.Close();
        } catch (const std::exception&) {
        }
    }
}

}  // namespace

int16_t CopyTable(const std::string& source, const std::string& destination, RebuildMode mode,
                  bool changeOn, const FieldChange& change, RebuildProgress& progress) {
    int16_t result = 0;
    Database& db = *AppState.Db;
    const TableDef from = db.TableDefs()[source];
    TableDef to = db.CreateTableDef(destination);
    const Fields fields = from.Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        const Field field = fields[i];
        // The field is matched by position in the source, so changeOn is right only while the
        // source still has the original field order.
        const bool selected = changeOn && i == AppState.FieldIndex;
        if (selected && mode == RebuildMode::Plain) continue;
        Field copy = selected ? to.CreateField(change.NewName, change.NewType, change.NewSize)
                              : to.CreateField(field.Name(), field.Type(), field.Size());
        copy.SetAttributes(selected ? replacedAttributes(change, field) : field.Attributes());
        to.Fields().Append(copy);
    }
    // The indexes are appended to the new definition, which refuses what the new fields cannot
    // carry, and then built over the copied rows at the end of the row copy, which is faster
    // than keeping them up to date row by row.
    const Indexes indexes = from.Indexes();
    // Holds the index settings apart from the trial definition, so they outlast the deletion below
    // and can be passed to CopyRows.
    std::vector<IndexCopy> built;
    for (int i = 0; i < indexes.Count(); ++i) {
        const Index index = indexes[i];
        built.push_back({index.Name(), index.FieldList(), index.Unique(), index.Primary()});
        to.Indexes().Append(makeIndex(to, built.back()));
    }
    for (const IndexCopy& index : built) to.Indexes().Delete(index.name);
    db.TableDefs().Append(to);
    // Set as soon as the destination exists, so a row copy that fails afterwards still counts as a
    // change.
    progress.changed = true;
    if (CopyRows(source, destination, mode, changeOn, change, built) == -1) {
        // The two flag updates sit on opposite sides of the delete. Once the final table holds the
        // rows they are no longer only in TempDest, even if deleting TempDest throws; on the first
        // pass the flag must wait until the original is really gone.
        if (destination != kTempDest) progress.rowsInTempDest = false;
        db.TableDefs().Delete(source);
        if (destination == kTempDest) progress.rowsInTempDest = true;
        result = -1;
    }
    return result;
}

int16_t CopyRows(const std::string& source, const std::string& destination, RebuildMode mode,
                 bool changeOn, const FieldChange& change, const std::vector<IndexCopy>& indexes) {
    int16_t result = 0;
    Database& db = *AppState.Db;
    std::vector<Recordset> sets;
    // Keeps the catch from rolling back a transaction that never started.
    bool begun = false;
    try {
        AppState.Ws->BeginTrans();
        begun = true;
        sets.push_back(db.OpenRecordset(source, dbOpenDynaset));
        sets.push_back(db.OpenRecordset(destination, dbOpenDynaset));
        Recordset& from = sets[0];
        Recordset& to = sets[1];
        const Fields in = from.Fields(), out = to.Fields();
        const int count = in.Count();
        // Field objects and types are fetched once, before the loop, and reused for each row.
        std::vector<Field> inFields, outFields;
        std::vector<int> types;
        for (int i = 0; i < count; ++i) {
            inFields.push_back(in[i]);
            types.push_back(in[i].Type());
        }
        std::vector<DataType> outTypes;
        std::vector<std::string> outNames;
        for (int n = 0; n < out.Count(); ++n) {
            outFields.push_back(out[n]);
            outTypes.push_back(DataType(out[n].Type()));
            outNames.push_back(out[n].Name());
        }
        // -1 matches no column, so with changeOn false each field is copied.
        const int skipped = changeOn ? AppState.FieldIndex : -1;
        while (!from.Eof()) {
            to.AddNew();
            if (mode == RebuildMode::Plain) {
                // n counts destination fields and advances only on a copy. With field 1 of three
                // left out, source 0 goes to 0 and source 2 goes to 1. Modify mode drops nothing,
                // so there i serves both sides.
                int n = 0;
                for (int i = 0; i < count; ++i) {
                    if (i == skipped) continue;
                    outFields[n++].SetValue(inFields[i].GetValue());
                }
            } else {
                for (int i = 0; i < count; ++i) {
                    Value value = inFields[i].GetValue();
                    if (i == skipped)
                        outFields[i].SetValue(ReplacedFieldValue(value, change));
                    else if (value.isNull() || carriedAsValue(types[i]))
                        outFields[i].SetValue(std::move(value));
                    else {
                        // Uses the destination's type and name. In the second modify pass this
                        // branch also handles the field replaced in the first, unless it is Null
                        // or carried as a value.
                        throughTextInPlace(value, outTypes[i], outNames[i]);
                        outFields[i].SetValue(std::move(value));
                    }
                }
            }
            to.Update();
            from.MoveNext();
        }
        // Not final yet: an error in the index build or the commit still ends in the catch, which
        // puts 0 back.
        result = from.Eof() ? -1 : 0;
        from.Close();
        to.Close();
        TableDef table = db.TableDefs()[destination];
        // Built before the commit, so an index the new values break, such as a unique one after
        // 1.2 and 1.4 both became 1, undoes the copied rows too.
        std::vector<Index> built;
        for (const IndexCopy& index : indexes) built.push_back(makeIndex(table, index));
        table.Indexes().Append(built);  // one scan of the copied rows for all of them
        AppState.Ws->CommitTrans();
    } catch (const std::exception&) {
        RecordCurrentException();
        ShowError("Copy Data");
        ui::MsgBox("Transactions will be reversed!", ui::mb::OkOnly);
        // The record sets are closed before the rollback, which has its own Trap so that a failure
        // there does not escape to the caller.
        closeQuietly(sets);
        if (begun) Trap("Copy Data", [] { AppState.Ws->Rollback(); });
        result = 0;
    }
    return result;
}

int16_t RebuildTable(const std::string& table, const std::string& finalName, RebuildMode mode,
                     bool changeInPass1, const FieldChange& change, RebuildProgress& progress) {
    refuseTableInRelationship(table);
    // On 0 the source has not been deleted, so the rows are still under the original name.
    if (CopyTable(table, kTempDest, mode, changeInPass1, change, progress) == 0) return 0;
    // The change is off because pass one has already made it. Removing B from A, B, C leaves A, C,
    // and applying position 1 again would drop C.
    return CopyTable(kTempDest, finalName, mode, false, change, progress);
}

void ReportRowsInTempDest(const std::string& table, const RebuildProgress& progress) {
    if (!progress.rowsInTempDest) return;
    ui::MsgBox("The table " + table + " was deleted and its rows are in the table \"TempDest\".",
               ui::mb::Information);
}

}  // namespace tabrook
