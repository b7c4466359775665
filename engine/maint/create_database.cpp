// createDatabase: the structure pages written straight to the new file, then the catalog and
// permission rows inserted through the engine's own row writer in one transaction.
#include "engine/maint/create_database.h"

#include <cstring>
#include <memory>
#include <vector>

#include "engine/maint/system_tables.h"
#include "engine/storage/bytes.h"
#include "engine/storage/catalog.h"
#include "engine/storage/catalog_rows.h"
#include "engine/storage/data_page_writer.h"
#include "engine/storage/file_header.h"
#include "engine/storage/jet_file.h"
#include "engine/storage/journal.h"
#include "engine/storage/table_definition_writer.h"
#include "engine/storage/usage_map_row.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

using namespace freshlayout;

constexpr uint8_t kIndexLeafType = 0x04;
constexpr uint16_t kEmptyLeafFree = 0x708;
// insertCatalog uses this only as the parent of the three containers, so the parent chain of the
// objects it inserts ends here.
constexpr uint32_t kRootContainerId = 0x0F000000;
constexpr int32_t kDatabaseObjectId = 0x10000000;
constexpr int16_t kDatabaseObjectType = 2;
const int32_t kEngineFlags = static_cast<int32_t>(kCatalogObjectFlagsSystem);

const std::vector<uint8_t> kEngineOwner = {0x02, 0x03};
const std::vector<uint8_t> kUserOwner = {0x03, 0x01};
const std::vector<uint8_t> kUsersSid = {0x02, 0x01};
const std::vector<uint8_t> kCreatorSid = {0x02, 0x04};
// The administrator of the default workgroup, as the original engine grants rights to it.
const std::vector<uint8_t> kAdminSid = {
    0x01, 0xC5, 0x54, 0x32, 0x43, 0x62, 0x02, 0x84, 0x1B, 0xDF, 0x56, 0x1A, 0x17, 0x23, 0x6A, 0x4B, 0x11,
    0xFF, 0x2E, 0x1D, 0xB3, 0xA0, 0x58, 0x06, 0x30, 0x66, 0x94, 0xBB, 0xCD, 0x5A, 0x29, 0xED, 0xBB, 0xDF,
    0x56, 0x1A, 0x17, 0x23, 0x6A, 0x4B, 0x11, 0xDF, 0x56, 0x1A, 0x17, 0x23, 0x6A, 0x4B, 0x11, 0xDF, 0x56,
    0x1A, 0x17, 0x23, 0x6A, 0x4B, 0x11, 0xAD, 0xC3, 0xB2, 0xBC, 0xCB, 0x7C, 0xE7, 0xD6, 0xEA, 0x33, 0xA3,
    0xA5, 0x55, 0xE5, 0xFB, 0x96, 0xDF, 0x56, 0x1A, 0x17, 0x23, 0x6A, 0x4B, 0x11, 0xDF, 0x56, 0x1A, 0x17,
    0x23, 0x6A, 0x4B, 0x11, 0xDF, 0x56, 0x1A, 0x17, 0x23, 0x6A, 0x4B, 0x11, 0xDF, 0x56, 0x1A, 0x17, 0x23};

// Builds page 0 in two stages: the fields from 0x18 on are written in plain form and masked, then
// the words at 0x600 are filled in. Whatever is not written here stays zero before the mask is
// applied.
PageBytes headerPage(const FileHeader& header) {
    PageBytes page{};
    const uint8_t start[] = {0x00, 0x01, 0x00, 0x00};
    std::memcpy(page.data(), start, 4);
    // The 15 characters and their zero fill bytes 4 to 0x13. The version is the four zero bytes at
    // 0x14, and the masked fields begin right after it at 0x18.
    std::memcpy(page.data() + 4, "Standard Jet DB", 16);  // with its terminating 0; version 0 follows
    // The masked fields: a fixed prefix, then the collation version, sort order and code page, no
    // key and no password, and the creator's build number.
    const uint8_t prefix[24] = {0, 1, 0, 0, 1, 1, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0};
    std::memcpy(page.data() + 0x18, prefix, sizeof prefix);
    writeU16(page.data() + 0x38, header.collationVersion);
    writeU16(page.data() + 0x3A, header.sortOrder);
    writeU16(page.data() + 0x3C, header.codePage);
    page[0x56] = 0x1E;
    page[0x57] = 0x25;
    // Has to come after the writes from 0x18 on: a masked field set below this call would be
    // stored in plain form and come out wrong when a reader takes the mask off.
    applyHeaderMask(page);
    // 256 words of unknown meaning: 0x0101, then 0x0100 throughout.
    for (size_t word = 0; word < 256; ++word) writeU16(page.data() + 0x600 + 2 * word, word == 0 ? 0x0101 : 0x0100);
    return page;
}

// Sets one bit for each page number, lowest bit first, after the inline header. Page 13 gives byte
// 13 / 8 = 1 and bit 13 % 8 = 5, so 0x20 is set in the second bitmap byte. Numbers must be below
// usagemap::kInlinePages, a duplicate changes nothing, and an empty list leaves the row all zero.
std::array<uint8_t, usagemap::kRowSize> mapRow(const std::vector<uint32_t>& pages) {
    std::array<uint8_t, usagemap::kRowSize> row{};  // type 0, first page 0
    for (uint32_t page : pages) row[usagemap::kInlineHeader + page / 8] |= uint8_t(1u << (page % 8));
    return row;
}

PageBytes globalMapPage() {
    PageBytes page;
    formatDataPage(page, 1);
    // A set bit in this map means the page is free. Pages 0 to kPageCount - 1 hold the structure
    // written below and must stay clear, or the engine could hand one of them out and overwrite
    // it. The pages that are set lie past the end of the new file, where it can grow.
    std::vector<uint32_t> free;
    for (uint32_t p = kPageCount; p < usagemap::kInlinePages; ++p) free.push_back(p);
    addRow(page, mapRow(free));
    addRow(page, mapRow({}));  // the second row: zeros in every file
    return page;
}

// The root of an index without entries. It carries the page number of the owning table's
// definition, so each index needs a leaf of its own, and all bytes not set here stay zero.
PageBytes emptyLeaf(uint32_t tdefPage) {
    PageBytes page{};
    page[0] = kIndexLeafType;
    page[1] = 0x01;
    writeU16(page.data() + 2, kEmptyLeafFree);
    writeU32(page.data() + 4, tdefPage);
    return page;
}

// Lays out the whole file in memory, indexed by page number, and throws if the layout does not
// work out, before anything reaches the disk.
std::vector<PageBytes> structurePages(const FileHeader& header) {
    const FreshSystemTables fresh = freshSystemTables(header);
    const CodePage& codePage = CodePage::get(header.codePage);
    std::vector<PageBytes> pages(kPageCount);
    std::vector<bool> built(kPageCount, false);
    // The at() calls turn a page number outside kPageCount into an exception instead of a write
    // past the vector.
    auto place = [&](uint32_t number, const PageBytes& page) {
        pages.at(number) = page;
        built.at(number) = true;
    };
    place(0, headerPage(header));
    place(1, globalMapPage());
    for (const TableDefinition& def : fresh.tables) {
        const std::vector<uint8_t> stream = encodeTableDefinition(def, codePage);
        // The layout gives each engine table a single definition page, and the copy below has no
        // bound of its own, so the size is checked first.
        if (stream.size() > kPageSize) throw EngineError(err::InvalidArgument, "an engine table does not fit its page");
        PageBytes page{};
        std::copy(stream.begin(), stream.end(), page.begin());
        place(def.tdefPage, page);
        for (const RealIndexDefinition& index : def.realIndexes) place(index.rootPage, emptyLeaf(def.tdefPage));
    }
    for (const FreshMapRow& row : fresh.mapRows) {
        // The pointer fixes both page and row in advance. A map page is formatted when the first
        // row on it turns up, and later rows are added to the same page.
        const RowId at = RowId::fromPointer(row.pointer);
        if (!built.at(at.page)) {
            PageBytes page;
            formatDataPage(page, 0);
            place(at.page, page);
        }
        // addRow hands out row numbers in order, so the rows of a page must be listed as 0, 1, 2
        // and so on. Otherwise a pointer would lead to another map's row.
        if (addRow(pages[at.page], mapRow(row.pages)) != at.row)
            throw EngineError(err::InvalidArgument, "the engine tables' maps are out of order");
    }
    // An unset page would go to disk as zeros although the global map shows it as in use.
    for (bool done : built)
        if (!done) throw EngineError(err::InvalidArgument, "the new file's structure leaves a page unset");
    return pages;
}

struct NewObject {
    int32_t id;
    int32_t parentId;
    const char* name;
    int16_t type;
    // Refers to one of the owner constants above, which outlive the array in insertCatalog.
    const std::vector<uint8_t>& owner;
};

// Must run inside a change() of the file, so that all catalog and permission rows are kept or
// dropped together. Object rows go first, because the permission rows refer to their ids.
void insertCatalog(JetFile& file) {
    // Read once, so that all the objects carry the same creation and modification time.
    const DateTime now = currentDateTime();
    // An engine table's id is the page number of its definition, while containers and the database
    // object have fixed ids.
    const NewObject objects[] = {
        {kTablesContainerId, static_cast<int32_t>(kRootContainerId), "Tables", objecttype::Container, kEngineOwner},
        {kDatabasesContainerId, static_cast<int32_t>(kRootContainerId), "Databases", objecttype::Container, kEngineOwner},
        {kRelationshipsContainerId, static_cast<int32_t>(kRootContainerId), "Relationships", objecttype::Container,
         kEngineOwner},
        {kDatabaseObjectId, kDatabasesContainerId, "MSysDb", kDatabaseObjectType, kUserOwner},
        {kObjectsTdef, kTablesContainerId, "MSysObjects", objecttype::Table, kEngineOwner},
        {kAcesTdef, kTablesContainerId, "MSysACEs", objecttype::Table, kEngineOwner},
        {kQueriesTdef, kTablesContainerId, "MSysQueries", objecttype::Table, kEngineOwner},
        {kRelationshipsTdef, kTablesContainerId, "MSysRelationships", objecttype::Table, kEngineOwner},
    };
    for (const NewObject& object : objects)
        insertCatalogRow(file, {object.id, object.parentId, object.name, object.type, now, now, object.owner, kEngineFlags});
    // Refreshed so that the permission rows find MSysACEs through the catalog.
    file.structureChanged();

    // Rights on the engine tables, the containers and the database, in the engine's order.
    const AceRow permissions[] = {
        {kObjectsTdef, kUserOwner, 393216, false},
        {kAcesTdef, kUserOwner, 393216, false},
        {kQueriesTdef, kUserOwner, 393216, false},
        {kRelationshipsTdef, kUserOwner, 917504, false},
        {kTablesContainerId, kCreatorSid, 983294, true},
        {kTablesContainerId, kUserOwner, 1048319, true},
        {kRelationshipsContainerId, kCreatorSid, 983294, true},
        {kRelationshipsContainerId, kUserOwner, 393217, false},
        {kDatabasesContainerId, kUserOwner, 393216, false},
        {kDatabaseObjectId, kUserOwner, 393230, false},
        {kDatabaseObjectId, kUsersSid, 14, false},
        {kDatabaseObjectId, kAdminSid, 393230, false},
        {kObjectsTdef, kAdminSid, 393300, false},
        {kAcesTdef, kAdminSid, 393300, false},
        {kQueriesTdef, kAdminSid, 393236, false},
        {kQueriesTdef, kUsersSid, 20, false},
        {kRelationshipsTdef, kAdminSid, 393236, false},
        {kRelationshipsTdef, kUsersSid, 20, false},
        {kObjectsTdef, kUsersSid, 20, false},
        {kTablesContainerId, kAdminSid, 1048319, true},
        {kTablesContainerId, kUsersSid, 1048319, true},
        {kRelationshipsContainerId, kAdminSid, 1048575, true},
        {kRelationshipsContainerId, kUsersSid, 1048575, true},
    };
    // Inserted in array order. The rights are bit masks in decimal: 393230 is 393216 + 14, so on
    // the database object the administrator's mask is the owner's 393216 plus the 14 that the
    // users get.
    for (const AceRow& ace : permissions) insertAceRow(file, ace);
}

// A file that does not exist is no error. Only EngineError is swallowed; other exceptions still
// pass through.
void removeQuietly(Vfs& vfs, const std::string& path) {
    try {
        if (vfs.exists(path)) vfs.remove(path);
    } catch (const EngineError&) {  // the first error is the one to report
    }
}

}  // namespace

void createDatabase(Vfs& vfs, const std::string& path) {
    // Built under a temporary name and renamed when complete, so that an interrupted creation
    // never leaves a half-made database at `path`.
    if (vfs.exists(path)) throw EngineError(3204, "the file \"" + path + "\" already exists");
    const std::string building = path + ".creating";
    // Leftovers of an interrupted creation. The journal has to go as well, since it belongs to the
    // old file and not to the one about to take the same name.
    removeQuietly(vfs, journalPathFor(building));
    removeQuietly(vfs, building);
    const FileHeader header;  // code page 1252, General sort order
    // Done before the file is created, so a layout error leaves nothing to clean up.
    const std::vector<PageBytes> pages = structurePages(header);
    // Stands outside the try: if the file cannot be created, the cleanup does not run and whatever
    // has that name is left alone.
    std::unique_ptr<VfsFile> file = vfs.open(building, OpenMode::CreateNew);
    try {
        for (size_t n = 0; n < pages.size(); ++n) file->write(n * kPageSize, pages[n].data(), kPageSize);
        // The raw pages are flushed and this handle closed before the engine opens the same file
        // and reads its structure from them.
        file->sync();
        file.reset();
        {
            // The inner block closes the engine's handle before the rename.
            std::unique_ptr<JetFile> jet = JetFile::open(vfs, building, false);
            jet->change([&] { insertCatalog(*jet); });
        }
        vfs.renameNoReplace(building, path);  // 3204 if a file took the name meanwhile
    } catch (...) {
        // Closes the raw handle if a write or the sync failed, since some platforms refuse to
        // remove an open file. After a later failure it is already empty and this does nothing.
        file.reset();
        removeQuietly(vfs, journalPathFor(building));
        removeQuietly(vfs, building);
        throw;
    }
    // The rename changes the folder, not the file's contents, so the folder is flushed for the new
    // name to survive a crash.
    vfs.syncFolder(folderOf(path));
}

}  // namespace tabrook
