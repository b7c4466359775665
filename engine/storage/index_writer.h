// Creating and dropping indexes of a stored table: the checks first (names, fields, flags, the
// existing rows' keys), then the tree built in bulk over the rows, its usage-map row, and the real
// and logical descriptors in the table definition. Each runs through JetFile::change.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/jet_file.h"

namespace tabrook {

constexpr int kIndexExists = 3284;
constexpr int kPrimaryKeyExists = 3283;
constexpr int kFieldDefinedTwice = 3191;

struct IndexColumnSpec {
    std::string name;  // a column of the table (compared as object names are)
    bool descending = false;
};

struct IndexSpec {
    std::string name;
    std::vector<IndexColumnSpec> columns;  // key order
    bool unique = false;
    bool primary = false;  // stored unique and required
    bool ignoreNulls = false;
    bool required = false;
};

// The stored flags of an index with `spec`'s properties.
uint8_t indexFlagsOf(const IndexSpec& spec);

// Everything that can be checked without the rows: 3125 bad name, 3284 a logical index of that
// name or a real index with the same key and flags, 3283 a second primary key, 3264 no fields,
// 3190 more than ten, 3626 a table with 32 indexes already, 3265 an unknown field, 3191 a field named twice, 3259 a Memo or Long Binary
// field. `def` may be a table not stored yet.
void checkIndexSpec(const TableDefinition& def, const IndexSpec& spec, const CodePage& codePage);

// checkIndexSpec, then the index's descriptors added to `def` with no pages behind them: how the
// indexes of a table not stored yet are checked against each other.
void addIndexDescriptors(TableDefinition& def, const IndexSpec& spec, const CodePage& codePage);

// Creates the index over the table's rows, refusing before any write: the errors of
// checkIndexSpec, 3058 a Null where the index requires a value, 3022 two rows with the same key
// in a unique index, 3047 a key too long. The entries are sorted with bounded memory (runs
// spilled to a temporary file when they do not fit) and the tree written in bulk from them.
void createIndex(JetFile& file, const std::string& table, const IndexSpec& spec);

// createIndex for each of `specs` in turn, with one scan of the rows for all of them (the sort
// memory shared between them): the same checks, errors, pages and definitions as one call each.
// Those before a refused spec are created, each reported to `created` (by its place in `specs`)
// once written; then the refusal is thrown.
void createIndexes(JetFile& file, const std::string& table, const std::vector<IndexSpec>& specs,
                   const std::function<void(size_t)>& created = {});

// Drops the logical index `name` and, when no other logical index shares it, its real index with
// its pages and usage-map row; numbers are closed up. 3265 no such index, 3303 one that a
// relationship uses (directly or through the real index it shares).
void dropIndex(JetFile& file, const std::string& table, const std::string& name);

}  // namespace tabrook
