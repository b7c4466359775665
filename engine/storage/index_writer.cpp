// Index creation (bulk build over the rows) and dropping, with their definition edits.
#include "engine/storage/index_writer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "engine/storage/catalog_rows.h"
#include "engine/storage/data_page.h"
#include "engine/storage/data_page_writer.h"
#include "engine/storage/index_build_steps.h"
#include "engine/storage/index_bulk.h"
#include "engine/storage/index_key.h"
#include "engine/storage/index_page.h"
#include "engine/storage/index_row_key.h"
#include "engine/storage/index_sort.h"
#include "engine/storage/index_tree.h"
#include "engine/storage/map_row_placer.h"
#include "engine/storage/row_decoder.h"
#include "engine/storage/table_catalog_writer.h"
#include "engine/storage/table_definition_writer.h"
#include "engine/storage/table_scan.h"
#include "engine/storage/usage_map_row.h"
#include "engine/value/engine_error.h"
#include "engine/value/text_form.h"

namespace tabrook {
namespace {

// Creates and drops indexes, keeping the table definition, the index's pages and the catalog date
// in step. Creation runs in stages: the specs are checked one after another, one scan of the rows
// feeds a sorter per index, each sorter is read once to plan its tree and count distinct keys, and
// only then are pages allocated and the definition written. Dropping first refuses indexes used by
// relationships, then closes the gaps left in the numbering and frees the pages. Both do their
// writes within changeStructure, after the checks that can refuse the request.
constexpr int kDuplicateKey = 3022;
constexpr int kNullInRequiredIndex = 3058;
constexpr int kKeyTooLong = 3047;
constexpr int kTooManyFields = 3190;
constexpr int kNotIndexable = 3259;
constexpr int kTooManyIndexes = 3626;
constexpr size_t kMaxKeyColumns = 10;
constexpr size_t kMaxIndexes = 32;
constexpr size_t kMaxNameCharacters = 64;

// Folds case byte by byte, and serves only to place a new index among its neighbours by name;
// whether two names are equal is decided by sameObjectName. The cast to unsigned char is required
// because tolower is undefined for negative values other than EOF, which a plain char may hold for
// bytes above 0x7F.
std::string lowered(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Returns a reference to the entry findTable located, or throws when there is none or when the
// table carries the system flag. createIndexes and dropIndex both copy the entry into a local
// before they change anything.
const CatalogEntry& userTable(const JetFile& file, const std::string& name) {
    const CatalogEntry* entry = findTable(file, name);
    if (!entry) throw EngineError(err::ItemNotFound, "there is no table '" + name + "'");
    if (static_cast<uint32_t>(entry->flags) & kCatalogObjectFlagsSystem)
        throw EngineError(kNoPermission, "table '" + entry->name +
                                             "' belongs to the engine and cannot be changed");
    return *entry;
}

void checkIndexName(const std::string& name) {
    const bool badCharacter = std::any_of(name.begin(), name.end(), [](char c) {
        return uint8_t(c) < 0x20 || c == '.' || c == '!' || c == '`' || c == '[' || c == ']';
    });
    // Counts characters rather than bytes by skipping bytes of the form 10xxxxxx, the UTF-8
    // continuation bytes. A two-byte letter such as 0xC3 0xA9 therefore counts once, and a name of
    // 64 such letters passes although it takes 128 bytes.
    const size_t characters =
        std::count_if(name.begin(), name.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; });
    // The empty test has to come before front(), which is undefined on an empty string. The
    // message spells out the limit of 64, so it must change together with kMaxNameCharacters.
    if (name.empty() || name.front() == ' ' || badCharacter || characters > kMaxNameCharacters)
        throw EngineError(
            kInvalidObjectName,
            "'" + name +
                "' is not a valid index name: it needs 1 to 64 characters, no leading "
                "blank, no control characters and none of . ! ` [ ]");
}

// Returns a pointer into def.columns, or null when no column matches, so the result is valid only
// as long as that vector is not changed.
const ColumnDefinition* columnNamed(const TableDefinition& def, const std::string& name,
                                    const CodePage& codePage) {
    for (const ColumnDefinition& column : def.columns)
        if (sameObjectName(codePage, column.name, name)) return &column;
    return nullptr;
}

// Every column in the spec must exist in the table, because the lookup result is dereferenced
// unchecked; checkIndexSpec therefore calls this only after its column loop. Only the key columns
// and flags are filled in here. The root page, map pointer and counts are set later, during the
// build.
RealIndexDefinition realIndexOf(const TableDefinition& def, const IndexSpec& spec,
                                const CodePage& codePage) {
    RealIndexDefinition real;
    for (const IndexColumnSpec& column : spec.columns)
        real.columns.push_back(
            {columnNamed(def, column.name, codePage)->number, !column.descending});
    real.flags = indexFlagsOf(spec);
    return real;
}

// Column order and direction are both part of the key: (1 ascending, 2 ascending) differs from (2
// ascending, 1 ascending) and from (1 ascending, 2 descending). Flags are not compared here, so a
// caller that cares about them tests them separately.
bool sameKey(const RealIndexDefinition& a, const RealIndexDefinition& b) {
    if (a.columns.size() != b.columns.size()) return false;
    for (size_t i = 0; i < a.columns.size(); ++i)
        if (a.columns[i].columnNumber != b.columns[i].columnNumber ||
            a.columns[i].ascending != b.columns[i].ascending)
            return false;
    return true;
}

// One index of a build: what it is, its entries sorted, and the first error the rows gave it.
struct IndexBuild {
    // Members are initialized in the order they are declared, whatever the order of this list.
    // `real` must stay declared after `spec` and before `keys`, since the encoder is constructed
    // from it.
    IndexBuild(const TableDefinition& def, const IndexSpec& indexSpec, const CodePage& codePage,
               size_t sortBudget)
        : spec(indexSpec),
          real(realIndexOf(def, indexSpec, codePage)),
          keys(def, real, codePage),
          sorter(sortBudget),
          planner(def.tdefPage) {}

    IndexSpec spec;
    RealIndexDefinition real;
    RowKeyEncoder keys;
    IndexEntrySorter sorter;
    BulkTreePlanner planner;
    std::exception_ptr error;  // a Null where a value is required, or a key too long
};

// Reads every live row once and adds each index's entry to its sorter. An index's first Null
// where it requires a value, or its first key too long, becomes its error (the one a scan for it
// alone would throw) and its entries stop there. Returns the number of rows.
uint32_t scanRows(JetFile& file, const TableDefinition& def,
                  std::vector<std::unique_ptr<IndexBuild>>& builds) {
    Pager& pager = file.pager();
    RowDecoder decoder(def, file.codePage(), pager);
    // One buffer serves all rows and indexes; each call to the encoder refills it, and it is
    // handed to the sorter before the next call.
    std::vector<uint8_t> entry;
    uint32_t rows = 0;
    forEachTableRow(pager, def, [&](RowId id, std::span<const uint8_t> bytes, uint32_t page) {
        ++rows;
        decoder.load(bytes, page);
        for (const auto& build : builds) {
            // An index that already has an error is passed over, but the scan goes on, because the
            // other indexes still need their entries and the row count must cover the whole table.
            if (build->error) continue;
            const IndexSpec& spec = build->spec;
            const RowKeyFacts facts = build->keys.entry(decoder, id, entry);
            // This test precedes the holdsRow test, so a Null in a required index is refused even
            // if the index would have left the row out.
            if ((build->real.flags & indexflag::Required) && facts.hasNull) {
                build->error = std::make_exception_ptr(EngineError(
                    kNullInRequiredIndex,
                    "the field '" + def.columns[facts.firstNullColumn].name +
                        "' is Null in a record of table '" + def.name +
                        "', so it cannot be part of the " +
                        (spec.primary ? "primary key '" : "required index '") + spec.name + "'"));
                continue;
            }
            if (!facts.holdsRow) continue;
            // The buffer holds the key followed by the row pointer, and the limit applies to the
            // key alone. A key of exactly kMaxIndexKeyLength bytes is accepted; one byte more
            // becomes the index's error.
            const size_t keyLength = entry.size() - kRowPointerSize;
            if (keyLength > kMaxIndexKeyLength) {
                build->error = std::make_exception_ptr(EngineError(
                    kKeyTooLong,
                    "a key of index '" + spec.name + "' of table '" + def.name + "' is " +
                        std::to_string(keyLength) + " bytes long, more than the " +
                        std::to_string(kMaxIndexKeyLength) + " an index entry can hold"));
                continue;
            }
            build->sorter.add(entry, facts.hasNull);
        }
    });
    return rows;
}

// Reads the index's sorted entries once into its planner, counting its distinct keys; refuses a
// duplicate in a unique index (the first in key order), naming its value.
void planTree(JetFile& file, const TableDefinition& def, IndexBuild& build) {
    // A reference, so the distinct count lands in the build itself and reaches the definition that
    // createIndexes later copies from it.
    RealIndexDefinition& real = build.real;
    const SortedKeys keys = planSortedEntries(build.sorter, build.planner);
    real.distinctKeys = keys.distinct;
    // A repeated key matters only to a unique index; elsewhere it merely keeps the distinct count
    // below the number of entries.
    if (!(real.flags & indexflag::Unique) || !keys.firstRepeat) return;
    // The sorter reports the repeat as a row id, so the row is fetched again to put its field
    // values, rather than key bytes, into the message.
    const RowId duplicate = *keys.firstRepeat;
    Pager& pager = file.pager();
    RowDecoder decoder(def, file.codePage(), pager);
    PageRef holder;
    uint32_t page = 0;
    decoder.load(fetchTableRow(pager, def, duplicate, holder, page), page);
    std::string text;
    // Values appear in the encoder's column order, separated by commas: a two-field key might read
    // "Smith, 3".
    for (size_t position : build.keys.positions())
        text += (text.empty() ? "" : ", ") + textOf(decoder.value(position));
    throw EngineError(kDuplicateKey,
                      "the value '" + text + "' is in more than one record of table '" + def.name +
                          "', so the unique index '" + build.spec.name + "' cannot be created");
}

// The definition writer may need more pages than before or give some up, so it is handed callbacks
// that take pages from the file's page space and return them to it. Both callers are inside
// changeStructure.
void writeDefinition(JetFile& file, const TableDefinition& def) {
    PageSpace& space = file.space();
    writeTableDefinition(
        file.pager(), def, file.codePage(), [&] { return space.allocatePage(); },
        [&](uint32_t page) { space.freePage(page); });
}

void touchCatalog(JetFile& file, const CatalogEntry& entry) {
    for (RowId row : findCatalogRows(file, entry.id, kTablesContainerId))
        setCatalogDateUpdate(file, row, currentDateTime());
}

// The relationship a logical index belongs to, by name: its own name on the foreign-key side,
// the other table's index name on the referenced side.
std::string relationshipName(JetFile& file, const LogicalIndexDefinition& logical) {
    // Only side 1 with another table needs a lookup; otherwise the index's own name is used. An
    // otherTable of 0 means that there is no table to look in.
    if (logical.relationshipSide != 1 || logical.otherTable == 0) return logical.name;
    for (const CatalogEntry& entry : file.catalog()) {
        if (!entry.isTable() || entry.tdefPage() != logical.otherTable) continue;
        for (const auto& other : file.tableDefinition(entry.tdefPage(), entry.name).logicalIndexes)
            if (int32_t(other.number) == logical.otherIndex) return other.name;
    }
    // Reached when no table has that definition page or none of its indexes has that number. The
    // own name is returned so that the caller's refusal can still name something.
    return logical.name;
}

// Any slot kind other than Deleted counts as live, and a page without slots has none. dropIndex
// uses the answer to decide whether the page that held the usage map row can be freed.
bool hasLiveRows(Pager& pager, uint32_t page, const DamageSite& site) {
    DataPageView view(*pager.page(page, site), page, site);
    for (unsigned slot = 0; slot < view.slotCount(); ++slot)
        if (view.slot(slot).kind != SlotKind::Deleted) return true;
    return false;
}

// Either mark is enough: kind 2, or a nonzero relationship side whatever the kind.
bool isRelationshipIndex(const LogicalIndexDefinition& logical) {
    return logical.kind == 2 || logical.relationshipSide != 0;
}

}  // namespace

// A primary key always gets Unique and Required, even when the spec sets neither. A primary spec
// and a plain one with unique and required set thus yield equal flags, and checkIndexSpec refuses
// the second of them on the same fields. IgnoreNulls is taken from the spec independently.
uint8_t indexFlagsOf(const IndexSpec& spec) {
    uint8_t flags = 0;
    if (spec.unique || spec.primary) flags |= indexflag::Unique;
    if (spec.ignoreNulls) flags |= indexflag::IgnoreNulls;
    if (spec.required || spec.primary) flags |= indexflag::Required;
    return flags;
}

void checkIndexSpec(const TableDefinition& def, const IndexSpec& spec, const CodePage& codePage) {
    checkIndexName(spec.name);
    // Called only for the exception it may throw; the encoded name is discarded.
    codePage.encode(spec.name);  // 3421 for a character the file cannot hold
    for (const LogicalIndexDefinition& logical : def.logicalIndexes) {
        if (sameObjectName(codePage, logical.name, spec.name))
            throw EngineError(
                kIndexExists,
                "table '" + def.name + "' already has an index named '" + logical.name + "'");
        if (spec.primary && logical.kind == 1)
            throw EngineError(
                kPrimaryKeyExists,
                "table '" + def.name + "' already has a primary key, '" + logical.name + "'");
    }
    // With 31 indexes present one more is accepted, giving 32; with 32 the request is refused.
    // Logical indexes are counted, so two that share one real index count as two.
    if (def.logicalIndexes.size() >= kMaxIndexes)
        throw EngineError(kTooManyIndexes, "table '" + def.name + "' has " +
                                               std::to_string(def.logicalIndexes.size()) +
                                               " indexes already, the most a table can have");
    if (spec.columns.empty())
        throw EngineError(kNoFieldsDefined, "index '" + spec.name + "' has no fields");
    // The message contains the limit as text, so it has to change together with kMaxKeyColumns.
    if (spec.columns.size() > kMaxKeyColumns)
        throw EngineError(kTooManyFields, "index '" + spec.name + "' has " +
                                              std::to_string(spec.columns.size()) +
                                              " fields; an index holds at most 10");
    for (size_t i = 0; i < spec.columns.size(); ++i) {
        const ColumnDefinition* column = columnNamed(def, spec.columns[i].name, codePage);
        if (!column)
            throw EngineError(err::ItemNotFound, "table '" + def.name + "' has no field '" +
                                                     spec.columns[i].name + "' for index '" +
                                                     spec.name + "'");
        if (column->isLongValue())
            throw EngineError(kNotIndexable, "field '" + column->name +
                                                 "' is a Memo or Long Binary field and cannot be "
                                                 "part of index '" +
                                                 spec.name + "'");
        // Each field is compared with those before it using the same name comparison as the column
        // lookup, so two spellings that find the same column by that comparison are caught.
        for (size_t k = 0; k < i; ++k)
            if (sameObjectName(codePage, spec.columns[k].name, spec.columns[i].name))
                throw EngineError(
                    kFieldDefinedTwice,
                    "field '" + column->name + "' is named twice in index '" + spec.name + "'");
    }
    // Must follow the loop above, which has shown that each named column exists.
    const RealIndexDefinition real = realIndexOf(def, spec, codePage);
    for (const LogicalIndexDefinition& logical : def.logicalIndexes) {
        const RealIndexDefinition& existing = def.realIndexes.at(logical.realIndex);
        // Both key and flags must match for a refusal, so a unique and a non-unique index on the
        // same fields can coexist.
        if (sameKey(existing, real) && existing.flags == real.flags)
            throw EngineError(kIndexExists,
                              "index '" + logical.name + "' of table '" + def.name +
                                  "' already has the same fields and properties as '" + spec.name +
                                  "'");
    }
}

// Changes only the definition in memory, and the check runs before the first change, so a refused
// spec leaves `def` as it was. The real index added has no root page or usage map yet.
void addIndexDescriptors(TableDefinition& def, const IndexSpec& spec, const CodePage& codePage) {
    checkIndexSpec(def, spec, codePage);
    LogicalIndexDefinition logical;
    // Both numbers are the list sizes before the new items are added, so a table with 2 logical
    // and 2 real indexes gives the new one number 2 and real index 2.
    logical.number = uint32_t(def.logicalIndexes.size());
    logical.realIndex = uint32_t(def.realIndexes.size());
    logical.kind = spec.primary ? 1 : 0;
    logical.name = spec.name;
    def.realIndexes.push_back(realIndexOf(def, spec, codePage));
    def.logicalIndexes.push_back(logical);
}

void createIndex(JetFile& file, const std::string& table, const IndexSpec& spec) {
    createIndexes(file, table, {spec});
}

void createIndexes(JetFile& file, const std::string& table, const std::vector<IndexSpec>& specs,
                   const std::function<void(size_t)>& created) {
    // An empty list returns before the writability check, so it succeeds even on a file that
    // cannot be written.
    if (specs.empty()) return;
    file.checkWritable();
    const CatalogEntry entry = userTable(file, table);
    const TableDefinition scanned = file.tableDefinition(entry.tdefPage(), entry.name);

    // Each spec is checked against the table with the ones before it; the first refused one ends
    // the list, and the ones before it are still built, as one call each would.
    std::exception_ptr failure;
    std::vector<std::unique_ptr<IndexBuild>> builds;
    // Collects the accepted specs as the loop goes, so that two specs in one call with the same
    // name, or two primary keys, are refused just as in separate calls. `scanned` stays unchanged
    // for reading the rows.
    TableDefinition checked = scanned;
    for (const IndexSpec& spec : specs) {
        try {
            addIndexDescriptors(checked, spec, file.codePage());
        } catch (...) {
            failure = std::current_exception();
            break;
        }
    }
    // Accepted specs form an unbroken run from the start of the list, so specs[i] matches
    // builds[i]. With 2 indexes in the table and the third of four specs refused, `checked` holds
    // 4 and count is 2.
    const size_t count = checked.logicalIndexes.size() - scanned.logicalIndexes.size();
    // The sorters are all filled during the same scan, so they share one memory budget in equal
    // parts. The division is not reached when count is 0, because the loop then does not run.
    for (size_t i = 0; i < count; ++i)
        builds.push_back(std::make_unique<IndexBuild>(
            scanned, specs[i], file.codePage(), IndexEntrySorter::kDefaultMemoryBudget / count));
    const uint32_t rows = count ? scanRows(file, scanned, builds) : 0;

    size_t ready = 0;  // the indexes before the first one the rows refuse
    // Stops at the first index the rows refuse; those before it are still built. Such an error
    // replaces one kept from the spec check, which is right because that spec stands later in the
    // list.
    for (; ready < builds.size(); ++ready) {
        IndexBuild& build = *builds[ready];
        try {
            if (build.error) std::rethrow_exception(build.error);
            planTree(file, scanned, build);
        } catch (...) {
            failure = std::current_exception();
            break;
        }
        // Counts every row scanned, including rows the index leaves out.
        build.real.rowsAtBuild = rows;
    }

    for (size_t i = 0; i < ready; ++i) {
        IndexBuild& build = *builds[i];
        // Read anew for each index, because the round before has already added one. Using
        // `scanned` would give two indexes the same numbers and drop the earlier one from the
        // definition.
        TableDefinition def = file.tableDefinition(entry.tdefPage(), entry.name);
        RealIndexDefinition real = build.real;
        LogicalIndexDefinition logical;
        logical.number = uint32_t(def.logicalIndexes.size());
        logical.realIndex = uint32_t(def.realIndexes.size());
        logical.kind = build.spec.primary ? 1 : 0;
        logical.name = build.spec.name;
        const std::string key = lowered(build.spec.name);
        // Finds the first index whose folded name sorts after the new one, so position follows the
        // name while the number follows creation. Adding "B" to "a" (0) and "c" (1) puts it
        // between them with number 2. The iterator points into def.logicalIndexes, which must stay
        // untouched until the insert.
        const auto at = std::find_if(
            def.logicalIndexes.begin(), def.logicalIndexes.end(),
            [&](const LogicalIndexDefinition& other) { return lowered(other.name) > key; });

        file.changeStructure([&] {
            PageSpace& space = file.space();
            // The order matters: the usage map row must exist before the root page can be marked
            // in it, and both must be known before the tree is written and the definition stored.
            real.mapPointer = MapRowPlacer(space, RowId::fromPointer(def.ownedMap).page).add();
            real.rootPage = space.allocatePage();
            space.markInMap(real.mapPointer, real.rootPage, true);
            // Reads the sorted entries a second time, following the plan made by planTree, so the
            // sorter must be kept until this is done.
            writePlannedTree(space, build.planner, build.sorter, real.rootPage, real.mapPointer);
            def.realIndexes.push_back(real);
            def.logicalIndexes.insert(at, logical);
            writeDefinition(file, def);
            touchCatalog(file, entry);
        });
        builds[i].reset();  // its memory and temporary file go before the next index is written
        // Runs after the index's structure change has ended, and `i` is its position in the
        // caller's list.
        if (created) created(i);
    }
    // Thrown last, so the caller sees the error although the indexes before the refused one now
    // exist.
    if (failure) std::rethrow_exception(failure);
}

void dropIndex(JetFile& file, const std::string& table, const std::string& name) {
    file.checkWritable();
    const CatalogEntry entry = userTable(file, table);
    TableDefinition def = file.tableDefinition(entry.tdefPage(), entry.name);
    auto found = std::find_if(
        def.logicalIndexes.begin(), def.logicalIndexes.end(),
        [&](const auto& logical) { return sameObjectName(file.codePage(), logical.name, name); });
    if (found == def.logicalIndexes.end())
        throw EngineError(err::ItemNotFound,
                          "table '" + entry.name + "' has no index '" + name + "'");
    // A copy, because erasing the element below invalidates `found` while the number and real
    // index are still needed.
    const LogicalIndexDefinition removed = *found;
    // Refuses when the index itself belongs to a relationship, and also when a relationship index
    // shares its real index.
    for (const LogicalIndexDefinition& logical : def.logicalIndexes)
        if (isRelationshipIndex(logical) &&
            (&logical == &*found || logical.realIndex == removed.realIndex))
            throw EngineError(kInRelationship, "index '" + removed.name + "' of table '" +
                                                   entry.name + "' is used by relationship '" +
                                                   relationshipName(file, logical) +
                                                   "'; delete the relationship first");
    // The count includes the index being dropped, so 2 or more means that another logical index
    // still needs the same tree.
    const bool shared = std::count_if(def.logicalIndexes.begin(), def.logicalIndexes.end(),
                                      [&](const auto& logical) {
                                          return logical.realIndex == removed.realIndex;
                                      }) > 1;

    file.changeStructure([&] {
        PageSpace& space = file.space();
        Pager& pager = file.pager();
        def.logicalIndexes.erase(found);
        struct Renumbered {
            uint32_t otherTable, before, after;
        };
        std::vector<Renumbered> pointedAt;  // relationship indexes the other side names by number
        for (LogicalIndexDefinition& logical : def.logicalIndexes) {
            // Closes the gap in the numbers: dropping 1 from 0, 1, 2, 3 turns 2 into 1 and 3 into
            // 2. The old number is recorded before the decrement, since the other table refers to
            // it by that value.
            if (logical.number > removed.number) {
                if (logical.otherTable != 0)
                    pointedAt.push_back({logical.otherTable, logical.number, logical.number - 1});
                --logical.number;
            }
            // Real index positions shift only if the real index goes too; with a shared one they
            // must stay as they are.
            if (!shared && logical.realIndex > removed.realIndex) --logical.realIndex;
        }
        for (const Renumbered& change : pointedAt) {
            // This table's own references are changed in `def`, which is written at the end; a
            // separately loaded copy stored here would be overwritten by that write.
            if (change.otherTable == def.tdefPage) {  // a relationship of the table with itself
                for (LogicalIndexDefinition& logical : def.logicalIndexes)
                    if (logical.otherTable == def.tdefPage &&
                        logical.otherIndex == int32_t(change.before))
                        logical.otherIndex = int32_t(change.after);
                continue;
            }
            for (const CatalogEntry& other : file.catalog()) {
                if (!other.isTable() || other.tdefPage() != change.otherTable) continue;
                TableDefinition otherDef = file.tableDefinition(other.tdefPage(), other.name);
                for (LogicalIndexDefinition& logical : otherDef.logicalIndexes)
                    if (logical.otherTable == def.tdefPage &&
                        logical.otherIndex == int32_t(change.before))
                        logical.otherIndex = int32_t(change.after);
                writeDefinition(file, otherDef);
            }
        }
        if (!shared) {
            // Copied because the element is erased from the list at the end of this block. The
            // tree's pages and the map's bitmap pages must be collected while the root and map row
            // can still be read, hence before the deletion and the freeing.
            const RealIndexDefinition real = def.realIndexes.at(removed.realIndex);
            const DamageSite site{def.name, def.tdefPage};
            const MapRow row = readMapRow(pager, real.mapPointer, site);
            std::vector<uint32_t> freed = indexTreePages(pager, real.rootPage, site);
            for (uint32_t page : row.bitmapPages()) freed.push_back(page);
            const RowId mapRow = RowId::fromPointer(real.mapPointer);
            deleteRow(pager.modify(mapRow.page), mapRow.row);
            // Asked after the row is deleted, since before that the row itself would count as
            // live. If other rows remain, the page stays.
            if (!hasLiveRows(pager, mapRow.page, site))
                freed.push_back(mapRow.page);  // a page of its own
            for (uint32_t page : freed) space.freePage(page);
            // Matches the decrement of realIndex made in the loop above; doing one without the
            // other would leave logical indexes pointing at the wrong real index.
            def.realIndexes.erase(def.realIndexes.begin() + removed.realIndex);
        }
        writeDefinition(file, def);
        touchCatalog(file, entry);
    });
}

}  // namespace tabrook
