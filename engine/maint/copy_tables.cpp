// copyUserTables: each table is created with the source's columns, its rows inserted through the
// destination's store, then its definition rewritten with the source's indexes (columns renumbered,
// relationship partners mapped to the new tables) and every index bulk-built from the rows, sorted
// with bounded memory.
#include "engine/maint/copy_tables.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "engine/maint/copy_catalog.h"
#include "engine/storage/catalog_rows.h"
#include "engine/storage/data_page.h"
#include "engine/storage/data_page_writer.h"
#include "engine/storage/index_build_steps.h"
#include "engine/storage/index_bulk.h"
#include "engine/storage/index_key.h"
#include "engine/storage/index_row_key.h"
#include "engine/storage/index_sort.h"
#include "engine/storage/long_value.h"
#include "engine/storage/map_row_placer.h"
#include "engine/storage/row_decoder.h"
#include "engine/storage/table_catalog_writer.h"
#include "engine/storage/table_definition_writer.h"
#include "engine/storage/table_scan.h"
#include "engine/storage/usage_map.h"
#include "engine/storage/usage_map_row.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

// A damaged name made acceptable: characters a name may not hold become "_", a leading blank
// goes, at most 64 bytes are kept, and `fallback` stands for a name left empty.
std::string salvagedName(const std::string& name, const std::string& fallback) {
    std::string out;
    for (char c : name) {
        // The cast keeps the bytes of non-ASCII characters: as signed char they would be negative,
        // fall below 0x20 and turn into "_".
        const bool bad = uint8_t(c) < 0x20 || c == '.' || c == '!' || c == '`' || c == '[' || c == ']';
        out += bad ? '_' : c;
    }
    // All leading blanks go, not just one. A name of blanks alone becomes empty here and ends up
    // as the fallback.
    out.erase(0, out.find_first_not_of(' ') == std::string::npos ? out.size() : out.find_first_not_of(' '));
    if (out.size() > 64) out.resize(64);
    while (!out.empty() && (uint8_t(out.back()) & 0xC0) == 0x80) out.pop_back();  // a cut character
    if (!out.empty() && (uint8_t(out.back()) & 0xC0) == 0xC0) out.pop_back();
    return out.empty() ? fallback : out;
}

// Folds only A to Z and leaves other bytes as they are, so the result serves for comparing names
// and is not itself used as a name.
std::string foldedName(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return name;
}

// Salvage: the column names as a new table can take them (valid and distinct), each change noted.
void salvageColumnNames(std::vector<ColumnSpec>& specs, std::vector<std::string>& notes) {
    std::set<std::string> taken;
    for (size_t i = 0; i < specs.size(); ++i) {
        // The fallback counts from one, so an empty name in the first column becomes "Field1".
        std::string name = salvagedName(specs[i].name, "Field" + std::to_string(i + 1));
        const std::string base = name.substr(0, 60);
        // The number is always added to the base, not to the last attempt. The columns "Name",
        // "name" and "NAME" become "Name", "name_2" and "NAME_3": for the third, "NAME_2" folds to
        // a name already taken.
        for (int n = 2; taken.count(foldedName(name)); ++n) name = base + "_" + std::to_string(n);
        taken.insert(foldedName(name));
        if (name != specs[i].name) {
            notes.push_back("field \"" + specs[i].name + "\" was renamed \"" + name + "\": its name was damaged");
            specs[i].name = name;
        }
    }
}

// Gives one spec per column in the order of the definition. copyDatabase depends on that order
// when it takes a column's position as its new number.
std::vector<ColumnSpec> columnSpecs(const TableDefinition& def) {
    std::vector<ColumnSpec> specs;
    for (const ColumnDefinition& column : def.columns) {
        ColumnSpec spec{column.name, column.type, 0, 0};
        // Only Text and Binary carry a size of their own; for other types it stays 0.
        if (column.type == DataType::Text || column.type == DataType::Binary) spec.size = column.length;
        spec.attributes = column.isFixed() ? columnattr::Fixed : columnattr::Variable;
        // Counters and generated GUIDs are both asked for through the same attribute; the column
        // type tells them apart.
        if (column.isAutoIncrement() || column.isGeneratedGuid()) spec.attributes |= columnattr::AutoIncrement;
        specs.push_back(spec);
    }
    return specs;
}

// The rows of a table in scan order. Salvage: when the page map cannot be read, every data page
// naming the table as its owner; a page that cannot be read is noted and skipped.
std::vector<RowId> sourceRows(JetFile& source, const TableDefinition& def, CopyMode mode,
                              std::vector<std::string>& notes) {
    // Strict mode leaves the listing to listTableRows, whose errors pass to the caller. Everything
    // below is for salvage.
    if (mode == CopyMode::Strict) return listTableRows(source.pager(), def);
    Pager& pager = source.pager();
    const DamageSite site{def.name, -1};
    std::vector<uint32_t> pages;
    try {
        pages = readUsageMap(pager, def.ownedMap, site);
    } catch (const EngineError& e) {
        notes.push_back("its page map cannot be read (" + e.text + "); its pages were found by their owner");
        for (uint32_t p = 3; p < pager.pageCount(); ++p) {
            PageRef page = pager.page(p);
            const PageBytes& b = *page;
            // A data page stores its owner's tdef page in the four bytes at offset 4, so the
            // table's pages can be found without its map.
            if (b[0] == kDataPageType && readU32(b.data() + 4) == def.tdefPage) pages.push_back(p);
        }
    }
    std::vector<RowId> rows;
    for (uint32_t number : pages) {
        try {
            // A damaged map can name any page number. Pages count from 0, so in a file of 100
            // pages number 100 is already refused.
            if (number >= pager.pageCount()) raiseDamage({def.name, number}, "the page lies past the end of the file");
            PageRef page = pager.page(number, site);
            DataPageView view(*page, number, {def.name, number});
            // Without this test a wrong map entry would bring another table's rows into this one,
            // decoded with the wrong columns.
            if (view.owner() != def.tdefPage)
                raiseDamage({def.name, number}, "the page belongs to page " + std::to_string(view.owner()));
            for (unsigned slot = 0; slot < view.slotCount(); ++slot) {
                const SlotKind kind = view.slot(slot).kind;
                // Other kinds of slot give no row. A Pointer slot is listed under its own place,
                // and fetchTableRow is left to find the bytes.
                if (kind == SlotKind::Normal || kind == SlotKind::Pointer) rows.push_back({number, uint8_t(slot)});
            }
        } catch (const EngineError& e) {
            // Rows listed from this page before the error stay in the result, and the scan goes on
            // with the next page.
            notes.push_back("page " + std::to_string(number) + " was skipped: " + e.text);
        }
    }
    return rows;
}

// The values of one source row; in salvage mode a value that does not decode becomes Null
// (noted), and nullopt when the row itself cannot be read. With `rawLongValues`, Memo and Long
// Binary values come as the bytes they hold (Binary), without a text conversion there and back.
std::optional<std::vector<Value>> readRow(JetFile& source, const TableDefinition& def, RowDecoder& decoder, RowId id,
                                          CopyMode mode, std::vector<std::string>& notes, bool rawLongValues = false) {
    // Declared outside the try block because the decoder goes on reading the fetched bytes in the
    // loop below, and the page that holds them must stay in use until then.
    PageRef holder;
    uint32_t page = 0;
    std::vector<Value> values;
    values.reserve(def.columns.size());
    try {
        decoder.load(fetchTableRow(source.pager(), def, id, holder, page), page);
    } catch (const EngineError& e) {
        if (mode == CopyMode::Strict) throw;
        notes.push_back("page " + std::to_string(id.page) + " row " + std::to_string(id.row) +
                        " was dropped: " + e.text);
        // Failures have two levels: a row that cannot be fetched or loaded is lost whole, while
        // one bad value in the loop below costs only that field.
        return std::nullopt;
    }
    for (size_t i = 0; i < def.columns.size(); ++i) {
        try {
            // The span is empty when raw values were not asked for, when the column is no long
            // value, or when nothing is stored. In all three cases the normal decoding applies, so
            // a Null stays a Null and does not become an empty Binary.
            const auto stored =
                rawLongValues && def.columns[i].isLongValue() ? decoder.storedBytes(i) : std::span<const uint8_t>();
            values.push_back(stored.empty() ? decoder.value(i)
                                            : Value::binary(readLongValue(source.pager(), stored, {def.name, page})));
        } catch (const EngineError& e) {
            if (mode == CopyMode::Strict) throw;
            notes.push_back("page " + std::to_string(id.page) + " row " + std::to_string(id.row) + ": field \"" +
                            def.columns[i].name + "\" was set to Null: " + e.text);
            // The Null keeps the later values in place, since callers match values to columns by
            // position.
            values.push_back(Value());
        }
    }
    return values;
}

// The entries of every real index over the copied rows, read in one scan of the table and sorted
// with bounded memory (the sort budget shared between the indexes; runs spill to a temporary file
// when they outgrow it). Each is flagged when its key holds a Null: such keys never collide in a
// unique index.
std::vector<std::unique_ptr<IndexEntrySorter>> sortEntries(Pager& pager, const TableDefinition& def,
                                                           const CodePage& codePage) {
    // `sorters` and `keys` run parallel to realIndexes: position r means the same index in all
    // three. The budget is divided evenly, so with four indexes each sorter gets a quarter.
    const size_t count = def.realIndexes.size();
    std::vector<std::unique_ptr<IndexEntrySorter>> sorters;
    std::vector<RowKeyEncoder> keys;
    for (const RealIndexDefinition& index : def.realIndexes) {
        sorters.push_back(std::make_unique<IndexEntrySorter>(
            IndexEntrySorter::kDefaultMemoryBudget / std::max<size_t>(count, 1)));
        keys.emplace_back(def, index, codePage);
    }
    // A table without indexes is not scanned at all.
    if (count == 0) return sorters;
    RowDecoder decoder(def, codePage, pager);
    std::vector<uint8_t> entry;
    forEachTableRow(pager, def, [&](RowId id, std::span<const uint8_t> bytes, uint32_t page) {
        decoder.load(bytes, page);
        for (size_t r = 0; r < count; ++r) {
            const RowKeyFacts facts = keys[r].entry(decoder, id, entry);
            // An index may leave a row out, so a sorter can end with fewer entries than the table
            // has rows. copyIndexes therefore takes rowsAtBuild from the sorter and not from the
            // row count.
            if (facts.holdsRow) sorters[r]->add(entry, facts.hasNull);
        }
    });
    return sorters;
}

// What the later stages need to know of a table whose rows are copied: where it was, where it is
// now and how its columns were renumbered.
struct CopiedTable {
    uint32_t sourceTdef = 0;
    uint32_t tdef = 0;
    std::string name;
    std::map<uint16_t, uint16_t> columnNumbers;  // source number -> new number
};

// Rewrites the new table's definition with the source's indexes and counter, then bulk-builds
// every index over the copied rows.
void copyIndexes(JetFile& destination, const TableDefinition& sourceDef, const CopiedTable& copied,
                 const std::map<uint32_t, uint32_t>& tdefs, CopyMode mode, std::vector<std::string>& notes) {
    // Runs as one transaction: map rows, root pages, both writes of the definition and the
    // finished trees belong together. It must come after all tables were created, because
    // relationship partners are looked up in `tdefs`.
    destination.change([&] {
        Pager& pager = destination.pager();
        PageSpace& space = destination.space();
        // A copy, so the edits below take effect in the file only through writeTableDefinition.
        TableDefinition def = destination.tableDefinition(copied.tdef, copied.name);
        // The greater counter wins: with 480 in the new table and 500 in the source the result is
        // 500, so numbering does not fall back behind the source when its last rows had been
        // deleted.
        def.autoNumber = std::max(def.autoNumber, sourceDef.autoNumber);
        MapRowPlacer maps(space, RowId::fromPointer(def.ownedMap).page);
        // The loop variable is a copy on purpose, because columns, map and root page are changed
        // for the new file while the source's definition must stay as read.
        for (RealIndexDefinition real : sourceDef.realIndexes) {
            for (IndexColumn& column : real.columns) {
                const auto renumbered = copied.columnNumbers.find(column.columnNumber);
                if (renumbered == copied.columnNumbers.end())
                    raiseDamage({sourceDef.name, sourceDef.tdefPage},
                                "an index names column " + std::to_string(column.columnNumber) + ", which the table does not have");
                column.columnNumber = renumbered->second;
            }
            real.mapPointer = maps.add();
            // The root page is reserved before any entry is known, as the definition has to name
            // it. It must also be marked in the index's own map, which lists the pages the index
            // uses.
            real.rootPage = space.allocatePage();
            space.markInMap(real.mapPointer, real.rootPage, true);
            def.realIndexes.push_back(real);
        }
        for (LogicalIndexDefinition logical : sourceDef.logicalIndexes) {
            if (logical.otherTable != 0) {
                const auto other = tdefs.find(logical.otherTable);
                if (other != tdefs.end()) {
                    // `tdefs` already holds each table that was kept, including those later in the
                    // catalog, so a partner is found whatever the order of the tables.
                    logical.otherTable = other->second;
                } else {  // the other table was not kept: a plain index now
                    if (mode == CopyMode::Strict)
                        throw EngineError(err::DamagedFile, "table '" + def.name + "': index '" + logical.name +
                                                                "' relates to a table that does not exist");
                    // All the fields that tie the index to its partner are reset together; a
                    // leftover otherIndex or side would still describe a relationship that is
                    // gone.
                    logical.otherTable = 0;
                    logical.otherIndex = -1;
                    logical.relationshipSide = 0;
                    if (logical.kind == 2) logical.kind = 0;
                    notes.push_back("index \"" + logical.name + "\" related to a table that was not kept; it is a plain index now");
                }
            }
            def.logicalIndexes.push_back(logical);
        }
        writeTableDefinition(pager, def, destination.codePage(), [&] { return space.allocatePage(); },
                             [&](uint32_t page) { space.freePage(page); });
        // Reads the rows back from the new table, so the entries carry the new row positions and
        // not those of the source.
        auto sorters = sortEntries(pager, def, destination.codePage());
        for (size_t i = 0; i < def.realIndexes.size(); ++i) {
            RealIndexDefinition& real = def.realIndexes[i];
            IndexEntrySorter& sorter = *sorters[i];
            BulkTreePlanner planner(def.tdefPage);
            // The entries are gone through twice: this pass plans the tree and finds the distinct
            // and repeated keys, and writePlannedTree below then fills the pages from the same
            // sorter.
            const SortedKeys keys = planSortedEntries(sorter, planner);
            const bool unique = real.flags & indexflag::Unique;
            // Keys with a Null were flagged when they were added and do not count as repeats, so
            // two rows with a Null key leave the index unique.
            if (unique && keys.firstRepeat) {
                if (mode == CopyMode::Strict)
                    throw EngineError(err::DamagedFile, "table '" + def.name + "': a unique index holds a key twice");
                // Clears this one bit and keeps the other flags. The tree is still built with all
                // its entries, so no row is lost to the duplicate.
                real.flags &= uint8_t(~indexflag::Unique);
                std::string names;
                // Several logical indexes can share one real index, so all their names are joined,
                // as in "A", "B". If none refers to it, the note gives its number.
                for (const LogicalIndexDefinition& logical : def.logicalIndexes)
                    if (logical.realIndex == i) names += (names.empty() ? "\"" : ", \"") + logical.name + "\"";
                notes.push_back("index " + (names.empty() ? std::to_string(i) : names) +
                                " holds a key more than once; it was rebuilt without uniqueness (every row was kept)");
            }
            writePlannedTree(space, planner, sorter, real.rootPage, real.mapPointer);
            real.rowsAtBuild = uint32_t(sorter.size());
            real.distinctKeys = keys.distinct;
            sorters[i].reset();  // its memory and temporary file go before the next index
        }
        // Written a second time because the Unique flag, rowsAtBuild and distinctKeys are settled
        // only by the build above; without this write the file would keep the earlier values.
        writeTableDefinition(pager, def, destination.codePage(), [&] { return space.allocatePage(); },
                             [&](uint32_t page) { space.freePage(page); });
    });
    destination.structureChanged();
}

}  // namespace

// Holds the whole table in memory, unlike copyDatabase, which passes rows on one by one. Memo and
// Long Binary values are decoded here, not returned as raw bytes.
std::vector<std::vector<Value>> readTableRows(JetFile& file, const TableDefinition& def, CopyMode mode,
                                              std::vector<std::string>& notes) {
    std::vector<std::vector<Value>> rows;
    // One decoder serves all rows. That works because readRow takes the values out before the next
    // row is loaded.
    RowDecoder decoder(def, file.codePage(), file.pager());
    for (RowId id : sourceRows(file, def, mode, notes))
        if (std::optional<std::vector<Value>> values = readRow(file, def, decoder, id, mode, notes))
            rows.push_back(std::move(*values));
    return rows;
}

// Goes through the database in three stages: each table with its rows, then the indexes of all
// copied tables, then the catalog. In Strict mode the first failure throws; in Salvage mode a
// table that cannot be made is reported with 0 rows and the next one is tried.
std::vector<TableCopyReport> copyDatabase(JetFile& source, JetFile& destination, CopyMode mode) {
    std::vector<TableCopyReport> reports;
    std::vector<CopiedTable> copied;
    std::vector<TableDefinition> sourceDefs;
    std::map<uint32_t, uint32_t> tdefs;
    const std::vector<CatalogEntry> catalog = source.catalog();
    for (const CatalogEntry& entry : catalog) {
        // System tables are not recreated. What they hold for the user's objects is carried over
        // by copyCatalogObjects at the end.
        if (!entry.isTable() || (uint32_t(entry.flags) & kCatalogObjectFlagsSystem)) continue;
        TableCopyReport report{entry.name, 0, {}};
        TableDefinition def;
        try {
            def = source.tableDefinition(entry.tdefPage(), entry.name);
        } catch (const EngineError& e) {
            if (mode == CopyMode::Strict) throw;
            report.notes.push_back("its definition cannot be read, so the table was not kept: " + e.text);
            reports.push_back(std::move(report));
            continue;
        }
        std::vector<ColumnSpec> specs = columnSpecs(def);
        // Strict mode hands the names over unchanged, so one that createTable refuses stops the
        // copy.
        if (mode == CopyMode::Salvage) salvageColumnNames(specs, report.notes);
        uint32_t tdef = 0;
        try {
            // The table starts without the source's indexes, so the inserts below have no such
            // trees to maintain; copyIndexes builds them in one go later.
            tdef = createTable(destination, entry.name, specs);
        } catch (const EngineError& e) {
            if (mode == CopyMode::Strict) throw;
            report.notes.push_back("its definition cannot be made again, so the table was not kept: " + e.text);
            reports.push_back(std::move(report));
            continue;
        }
        CopiedTable table{entry.tdefPage(), tdef, entry.name, {}};
        // Source numbers can have gaps, while the new table counts by position: columns numbered
        // 0, 2 and 5 become 0, 1 and 2. copyIndexes needs this to translate index columns.
        for (size_t i = 0; i < def.columns.size(); ++i) table.columnNumbers[def.columns[i].number] = uint16_t(i);
        // Entered only once the table exists. A source page missing from this map therefore means
        // "not kept" to copyIndexes and copyCatalogObjects.
        tdefs[table.sourceTdef] = table.tdef;

        const std::vector<RowId> rows = sourceRows(source, def, mode, report.notes);
        // All rows of one table go in as a single transaction.
        destination.change([&] {
            TableStore& store = destination.store(table.tdef, table.name);
            RowDecoder decoder(def, source.codePage(), source.pager());
            for (RowId id : rows) {
                std::optional<std::vector<Value>> values = readRow(source, def, decoder, id, mode, report.notes, true);
                // In salvage mode a dropped row is already noted by readRow and is not counted in
                // rowsCopied.
                if (!values) continue;
                store.insert(std::move(*values));
                ++report.rowsCopied;
            }
        });
        if (mode == CopyMode::Salvage && report.rowsCopied != def.rowCount)
            report.notes.push_back("its definition counted " + std::to_string(def.rowCount) + " rows; " +
                                   std::to_string(report.rowsCopied) + " were kept");
        // `copied` and `sourceDefs` must grow together, since the index stage uses one position
        // for both. `reports` also has entries for tables that failed.
        copied.push_back(std::move(table));
        sourceDefs.push_back(std::move(def));
        reports.push_back(std::move(report));
    }
    // A second cursor finds the report of each copied table. With reports for A, B and C where B
    // failed, `copied` holds A and C, and for C the cursor moves from 0 past 1 to 2.
    size_t r = 0;
    for (size_t i = 0; i < copied.size(); ++i) {
        while (reports[r].table != copied[i].name) ++r;
        copyIndexes(destination, sourceDefs[i], copied[i], tdefs, mode, reports[r].notes);
    }
    std::vector<std::string> catalogNotes;
    // Comes last because it needs the complete `tdefs`, and because relationship rows are kept
    // only if their tables are in the destination by now.
    copyCatalogObjects(source, destination, tdefs, mode, catalogNotes);
    // Notes that belong to no single table are reported under the name MSysObjects, and only when
    // there are some.
    if (!catalogNotes.empty()) reports.push_back({"MSysObjects", 0, std::move(catalogNotes)});
    return reports;
}

}  // namespace tabrook
