// Writing table definitions: a TableDefinition encoded as the tdef byte stream the engine stores,
// laid over the tdef page and its continuation pages; the in-place counter update done on every
// insert and delete; and the descriptors of new columns and new tables.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/code_page.h"
#include "engine/storage/file_header.h"
#include "engine/storage/pager.h"
#include "engine/storage/table_definition.h"

namespace tabrook {

// The logical tdef stream of `def`: tdef_len bytes, the first page's 8-byte header included (its
// next-page link left 0). Every stored field of `def` is written as it is, so a definition read
// by readTableDefinition encodes back to the bytes it was read from. Throws EngineError for what
// cannot be stored: a name too long or not in the code page, a count or reference out of range.
std::vector<uint8_t> encodeTableDefinition(const TableDefinition& def, const CodePage& codePage);

// Rewrites the stored definition on def.tdefPage, inside the pager's transaction: the stream is
// laid over the existing chain of pages in order, `allocatePage` supplies more pages (existing
// free pages or appended ones, their bits already taken), and surplus pages are handed to
// `freePage` after they are unlinked. Bytes past the stream are zeroed.
void writeTableDefinition(Pager& pager, const TableDefinition& def, const CodePage& codePage,
                          const std::function<uint32_t()>& allocatePage,
                          const std::function<void(uint32_t)>& freePage);

// The same for a table being created: def.tdefPage was just allocated and its old content,
// possibly a stale definition with stale links, is ignored.
void writeNewTableDefinition(Pager& pager, const TableDefinition& def, const CodePage& codePage,
                             const std::function<uint32_t()>& allocatePage);

// The fast path of inserts and deletes: stores def.rowCount (+0C) and def.autoNumber (+10) on
// the first tdef page and nothing else.
void writeTableCounters(Pager& pager, const TableDefinition& def);

// Column attributes of a new column, with the values of DAO's Field.Attributes.
namespace columnattr {
constexpr int32_t Fixed = 1;           // in the fixed area (default for every type but Text,
constexpr int32_t Variable = 2;        // Binary, Memo and Long Binary, which default to variable)
constexpr int32_t AutoIncrement = 16;  // Long: autonumber; GUID: generated Replication ID
}  // namespace columnattr

struct ColumnSpec {
    std::string name;  // UTF-8
    DataType type = DataType::Text;
    uint16_t size = 0;  // maximum bytes of Text and Binary (1..255); ignored for other types
    int32_t attributes = 0;
    bool required = false;  // the Required property: Null refused
};

// The descriptor of `spec` appended to `def`: column number = max columns, var index = the count
// of variable columns (for a fixed column too: they all precede it), fixed offset = the end of the
// fixed area (Booleans take no fixed bytes: offset 0, length 1), second number = column number,
// +07..+0C from `header`. Throws EngineError for a bad name or duplicate one (3125, 3191), a bad
// type or attribute (3259), a bad size (3001), or a full table (3190).
ColumnDefinition newColumnDefinition(const TableDefinition& def, const ColumnSpec& spec,
                                     const FileHeader& header);

// Appends `column` (from newColumnDefinition) to `def`: counts, max columns, and for Memo and
// Long Binary an entry in the long-value map list whose map pointers the caller fills in.
void appendColumn(TableDefinition& def, ColumnDefinition column);

// A fresh definition of a new user table on `tdefPage`: no rows, no indexes, type 'N', the
// columns in the given order. The usage-map pointers (table and long-value maps) are left 0 for
// the caller, who creates the map rows.
TableDefinition newTableDefinition(uint32_t tdefPage, const std::string& name,
                                   const std::vector<ColumnSpec>& columns,
                                   const FileHeader& header);

}  // namespace tabrook
