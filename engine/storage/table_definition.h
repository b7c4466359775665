// Table definitions (tdef pages, type 02): columns, real and logical indexes as stored, usage-map
// pointers and long-value column maps, read from the byte stream of the tdef page and its
// continuation pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/code_page.h"
#include "engine/storage/pager.h"
#include "engine/value/value.h"

namespace tabrook {

namespace columnflag {
constexpr uint8_t Fixed = 0x01;
constexpr uint8_t Always = 0x02;
constexpr uint8_t AutoIncrement = 0x04;
constexpr uint8_t ReplicationId = 0x40;
}  // namespace columnflag

struct ColumnDefinition {
    DataType type = DataType::Text;
    uint16_t number = 0;       // null-mask bit
    uint16_t varIndex = 0;     // slot in the var table (variable columns); as stored for fixed
                               // columns, where the engine puts the count of preceding var columns
    uint16_t fixedOffset = 0;  // position in the fixed area (fixed columns); junk kept as stored
                               // for variable columns
    uint16_t length = 0;       // bytes: size of Text/Binary, width of numbers, 0 for Memo/OLE
    uint8_t flags = 0;
    std::string name;          // UTF-8
    uint16_t secondNumber = 0;      // +05: a copy of the number, or 0 (engine tables); not used
    uint16_t collationVersion = 1;  // +07..+0C: copies of the file header's fields
    uint16_t sortOrder = 0x0409;
    uint16_t codePage = 1252;
    bool required = false;  // the Required property (from the table's property blob)
    bool isFixed() const { return flags & columnflag::Fixed; }
    bool isAutoIncrement() const { return flags & columnflag::AutoIncrement; }
    // A Replication ID the engine fills with a new GUID when a row is added without one.
    bool isGeneratedGuid() const { return type == DataType::Guid && (flags & columnflag::ReplicationId); }
    bool isLongValue() const { return type == DataType::Memo || type == DataType::LongBinary; }
    // The bytes the column takes in the fixed area: the width of its type, its size for fixed
    // Text and Binary, none for a Boolean (it lives in the null mask).
    size_t fixedWidth() const {
        if (type == DataType::Boolean) return 0;
        return isLongValue() ? length : size_t(fieldSizeOf(type, length));
    }
};

struct IndexColumn {
    uint16_t columnNumber = 0;
    bool ascending = true;
};

namespace indexflag {
constexpr uint8_t Unique = 0x01;
constexpr uint8_t IgnoreNulls = 0x02;
constexpr uint8_t Required = 0x08;
}  // namespace indexflag

struct RealIndexDefinition {
    std::vector<IndexColumn> columns;
    uint32_t mapPointer = 0;
    uint32_t rootPage = 0;
    uint8_t flags = 0;
    std::vector<uint8_t> unusedOrderBytes;  // junk order bytes of the unused key slots, as stored
    uint32_t rowsAtBuild = 0;   // statistics: rows when built over existing rows, else 0
    uint32_t distinctKeys = 0;  // statistics: distinct keys
};

struct LogicalIndexDefinition {
    uint32_t number = 0;
    uint32_t realIndex = 0;
    uint8_t relationshipSide = 0;   // 0 none, 1 referenced side, 2 foreign-key side
    int32_t otherIndex = -1;
    uint32_t otherTable = 0;
    uint8_t cascadeUpdates = 4;
    uint8_t cascadeDeletes = 4;
    uint8_t kind = 0;               // 0 plain, 1 primary key, 2 foreign key
    std::string name;
};

struct LongValueColumnMaps {
    uint16_t columnNumber = 0;
    uint32_t usedMap = 0;
    uint32_t freeMap = 0;
};

struct TableDefinition {
    uint32_t tdefPage = 0;
    std::string name;           // from the catalog; used in messages
    uint32_t rowCount = 0;
    uint32_t autoNumber = 0;    // last value handed out
    uint8_t tableType = 0x4E;   // 'N' user and application tables, 'S' engine tables
    uint16_t maxColumns = 0;
    uint16_t variableColumns = 0;
    uint32_t ownedMap = 0;
    uint32_t freeMap = 0;
    std::vector<ColumnDefinition> columns;  // descriptor order
    std::vector<RealIndexDefinition> realIndexes;
    std::vector<LogicalIndexDefinition> logicalIndexes;  // stored order (by name)
    std::vector<LongValueColumnMaps> longValueMaps;

    const ColumnDefinition* columnByNumber(uint16_t number) const;
};

// Reads the definition on `tdefPage`. Anything inconsistent is damage naming `tableName`.
TableDefinition readTableDefinition(Pager& pager, uint32_t tdefPage, const CodePage& codePage,
                                    const std::string& tableName);

}  // namespace tabrook
