// RowKeyEncoder against encodeIndexKey over the decoded values: random rows over every indexable
// type (extremes, negative zero, NaN, empty and accented texts, Nulls), each column alone in both
// directions, several columns together, and indexes that ignore Nulls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "engine/storage/index_key.h"
#include "engine/storage/index_row_key.h"
#include "engine/storage/pager.h"
#include "engine/storage/row_decoder.h"
#include "engine/storage/row_encoder.h"
#include "tests/support/file_bytes.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

// Encodes random rows, loads them into a RowDecoder and makes each index key in two ways:
// RowKeyEncoder works straight from the loaded row, while encodeIndexKey works from the values
// decoded out of it. Both must give the same bytes and the same answers about Nulls. kColumns
// drives the whole test: makeTable lays out the row from it, randomValue fills it, and the indexes
// name its positions as column numbers.
const CodePage& cp1252() {
    return CodePage::get(1252);
}

// The width also decides the layout: makeTable treats a column as fixed if its width is above 0 or
// it is a Boolean. That is how Text occurs both as variable (0) and as fixed (12).
struct Col {
    DataType type;
    uint16_t width;  // bytes in the row; 0 for Booleans and variable columns
};

const Col kColumns[] = {
    {DataType::Boolean, 0},  {DataType::Byte, 1},   {DataType::Integer, 2}, {DataType::Long, 4},
    {DataType::Currency, 8}, {DataType::Single, 4}, {DataType::Double, 8},  {DataType::Date, 8},
    {DataType::Guid, 16},    {DataType::Text, 0},   {DataType::Binary, 0},  {DataType::Text, 12},
};

TableDefinition makeTable() {
    TableDefinition table;
    table.name = "T";
    // Fixed columns lie one after another in table order: Byte at 0, Integer at 1, Long at 3,
    // Currency at 7, and so on to the fixed Text at 51. The Boolean is flagged fixed but takes no
    // room, so it gets no offset.
    uint16_t fixedOffset = 0;
    for (size_t i = 0; i < std::size(kColumns); ++i) {
        ColumnDefinition c;
        c.type = kColumns[i].type;
        c.number = uint16_t(i);
        c.name = "c" + std::to_string(i);
        const bool fixed = kColumns[i].width > 0 || c.type == DataType::Boolean;
        c.length = c.type == DataType::Boolean ? 1 : fixed ? kColumns[i].width : 40;
        c.flags = columnflag::Always | (fixed ? columnflag::Fixed : 0);
        if (fixed && c.type != DataType::Boolean) {
            c.fixedOffset = fixedOffset;
            fixedOffset += kColumns[i].width;
        } else if (!fixed) {
            // Variable columns have a count of their own: the Text in column 9 gets 0 and the
            // Binary in column 10 gets 1.
            c.varIndex = table.variableColumns++;
        }
        table.columns.push_back(c);
    }
    table.maxColumns = uint16_t(table.columns.size());
    return table;
}

Value randomValue(DataType type, uint16_t width, std::mt19937& random) {
    // About one value in five is Null, so rows with several Nulls turn up as well as rows with
    // none.
    if (random() % 5 == 0) return Value();
    const int pick = int(random() % 6);
    const double doubles[] = {0.0, -0.0, 1e300, -1e-300, std::nan(""), -2.5};
    const char* texts[] = {"", "abc", "Zoë", "ABC", "a-b c", "\xC2\x81x\xC3\xBF"};
    switch (type) {
        case DataType::Boolean:
            return Value::boolean(random() % 2);
        case DataType::Byte:
            return Value::byte(uint8_t(random()));
        case DataType::Integer:
            return Value::integer(int16_t(pick < 2 ? -32768 + pick : random()));
        case DataType::Long:
            return Value::longInt(pick < 2 ? (pick ? INT32_MIN : INT32_MAX) : int32_t(random()));
        case DataType::Currency:
            return Value::currency(Currency{int64_t(random()) - (int64_t(1) << 31)});
        case DataType::Single:
            // The factor brings 1e300 down to 1e10, which a float can hold; unscaled it would be
            // out of range. The tiny negatives underflow to negative zero.
            return Value::single(float(doubles[pick] * (pick > 1 ? 1e-290 : 1)));
        case DataType::Double:
            return Value::dbl(pick == 5 ? double(int32_t(random())) : doubles[pick]);
        case DataType::Date:
            return Value::date(DateTime{pick == 5 ? -double(random() % 9000) / 7 : doubles[pick]});
        case DataType::Guid: {
            Guid guid;
            for (auto& b : guid.bytes) b = uint8_t(random());
            return Value::guid(guid);
        }
        case DataType::Binary:
            // Up to 19 copies of one byte, enough for keys of one to three pieces.
            return Value::binary(std::vector<uint8_t>(random() % 20, uint8_t(random())));
        default: {
            std::string text = texts[pick];
            // Cuts to the width but does not lengthen the text.
            if (width > 0) text.resize(width > text.size() ? text.size() : width);
            return Value::text(text);
        }
    }
}

TEST(RowKeyEncoder, GivesTheKeysOfTheDecodedValues) {
    testing::TempDir dir;
    const std::string path = dir.file("scratch.mdb");
    // The decoder needs a pager, so one page of zeros serves as its file. The table has no Memo or
    // LongBinary column.
    testing::writeFileBytes(path, std::vector<uint8_t>(kPageSize, 0));
    Pager pager(posixVfs(), path, posixVfs().open(path, OpenMode::ReadOnly), true);
    const TableDefinition table = makeTable();

    std::vector<RealIndexDefinition> indexes;
    // Column c gets index 2c ascending and 2c + 1 descending, so "index 7" in a failure is column
    // 3 descending. The two indexes over several columns come last, as 24 and 25.
    for (uint16_t c = 0; c < table.columns.size(); ++c)
        for (bool ascending : {true, false}) {
            RealIndexDefinition index;
            index.columns.push_back({c, ascending});
            index.flags = c % 3 == 0 ? indexflag::IgnoreNulls : 0;
            indexes.push_back(index);
        }
    RealIndexDefinition several;
    several.columns = {{9, true}, {3, false}, {0, true}, {6, true}, {11, false}};
    indexes.push_back(several);
    several.flags = indexflag::IgnoreNulls;
    several.columns = {{2, true}, {7, false}};
    indexes.push_back(several);

    std::mt19937 random(7);
    RowDecoder decoder(table, cp1252(), pager);
    for (int n = 0; n < 400; ++n) {
        std::vector<Value> values;
        for (size_t i = 0; i < table.columns.size(); ++i)
            values.push_back(randomValue(kColumns[i].type, kColumns[i].width, random));
        const std::vector<uint8_t> row = encodeRow(table, values, cp1252());
        decoder.load(row, 5);
        std::vector<Value> decoded;
        // The reference is what the decoder reads back, not the generated values, so a change made
        // by the row encoding cannot pass for a key error.
        for (size_t i = 0; i < table.columns.size(); ++i) decoded.push_back(decoder.value(i));
        for (size_t k = 0; k < indexes.size(); ++k) {
            SCOPED_TRACE("row " + std::to_string(n) + ", index " + std::to_string(k));
            const RowKeyEncoder keys(table, indexes[k], cp1252());
            std::vector<uint8_t> entry = {0xEE};  // replaced, not appended to
            const RowKeyFacts facts = keys.entry(decoder, RowId{0x012345, 0x67}, entry);
            IndexKey expected = encodeIndexKey(table, indexes[k], decoded, cp1252());
            // The entry ends with the row's address, high byte first: page 0x012345 as 01 23 45,
            // then row 67.
            expected.insert(expected.end(), {0x01, 0x23, 0x45, 0x67});
            EXPECT_EQ(entry, expected);
            EXPECT_EQ(facts.hasNull, keyHasNull(table, indexes[k], decoded));
            EXPECT_EQ(facts.holdsRow, indexHoldsRow(table, indexes[k], decoded));
            // firstNullColumn is looked at only when there is a Null; it is a position in the
            // table, not in the index.
            if (facts.hasNull) {
                EXPECT_TRUE(decoded[facts.firstNullColumn].isNull());
            }
        }
    }
}

}  // namespace
}  // namespace tabrook
