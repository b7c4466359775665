// Index key segments against keys the original engine stored (worked values of the format notes,
// taken from the sample files' index pages), and the order the keys give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/storage/code_page.h"
#include "engine/storage/index_check.h"
#include "engine/storage/index_key.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

// Builds index keys and compares them as hex text or byte by byte. Single values go through
// appendKeySegment, whole rows through encodeIndexKey with small table and index definitions made
// by hand. The Null predicates are tested on the same kind of rows: keyHasNull looks at the
// values, keyBytesHoldNull at the finished key. Texts are given in UTF-8 and turned into key bytes
// under code page 1252, which this helper supplies to the tests.
const CodePage& cp1252() { return CodePage::get(1252); }

// Starts from an empty key because appendKeySegment adds to what is there. The hex text has a
// space between bytes, as in the expected strings.
std::string segment(DataType type, bool ascending, const Value& value) {
    IndexKey key;
    appendKeySegment(key, type, ascending, value, cp1252());
    return hexBytes(key);
}

// Takes the bytes in the order Guid stores them, which differs from their order in the key.
// std::copy does not check the target's size, so the list may not be longer than guid.bytes.
Value guidOf(std::initializer_list<uint8_t> bytes) {
    Guid guid;
    std::copy(bytes.begin(), bytes.end(), guid.bytes.begin());
    return Value::guid(guid);
}

// Gives access to values by their exact bits, such as infinity below. memcpy does this without
// breaking the aliasing rules, as a pointer cast would.
double doubleOfBits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

struct SegmentCase {
    const char* what;
    DataType type;
    bool ascending;
    Value value;
    const char* key;
};

TEST(IndexKey, SegmentsMatchTheEnginesStoredKeys) {
    // A value's segment starts with 7F, or 80 when descending. Long 3245 is 00 00 0C AD; flipping
    // the sign bit gives 80 00 0C AD, so negatives sort first. Descending complements the bytes:
    // 80 7F FF F3 52. Doubles flip the sign bit when positive and all bits when negative, so -1.1
    // (BF F1 99 .. 9A) becomes 40 0E 66 .. 65. Null is one byte, 00 or FF, outside the 7F and 80
    // marks. A GUID's first three groups are byte-reversed (7B 9B C4 0F becomes 0F C4 9B 7B), and
    // its inner 09 is not complemented.
    const SegmentCase cases[] = {
        {"Long 3245", DataType::Long, true, Value::longInt(3245), "7F 80 00 0C AD"},
        {"Long -23", DataType::Long, true, Value::longInt(-23), "7F 7F FF FF E9"},
        {"Long 3245 desc", DataType::Long, false, Value::longInt(3245), "80 7F FF F3 52"},
        {"Long 2860 desc", DataType::Long, false, Value::longInt(2860), "80 7F FF F4 D3"},
        {"Integer -32400", DataType::Integer, true, Value::integer(-32400), "7F 01 70"},
        {"Byte 199", DataType::Byte, true, Value::byte(199), "7F C7"},
        {"Currency 1.1", DataType::Currency, true, Value::currency({11000}), "7F 80 00 00 00 00 00 2A F8"},
        {"Double 1.1", DataType::Double, true, Value::dbl(1.1), "7F BF F1 99 99 99 99 99 9A"},
        {"Double -1.1", DataType::Double, true, Value::dbl(-1.1), "7F 40 0E 66 66 66 66 66 65"},
        {"Double 0", DataType::Double, true, Value::dbl(0.0), "7F 80 00 00 00 00 00 00 00"},
        {"Single 3245", DataType::Single, true, Value::single(3245.0f), "7F C5 4A D0 00"},
        {"Date 36475", DataType::Date, true, Value::date({36475.0}), "7F C0 E1 CF 60 00 00 00 00"},
        {"Boolean True", DataType::Boolean, true, Value::boolean(true), "7F 00"},
        {"Boolean False", DataType::Boolean, true, Value::boolean(false), "7F FF"},
        {"Boolean False desc", DataType::Boolean, false, Value::boolean(false), "80 00"},
        {"Null asc", DataType::Long, true, Value(), "00"},
        {"Null desc", DataType::Text, false, Value(), "FF"},
        {"Binary 4 bytes", DataType::Binary, true, Value::binary({0, 0, 0, 1}), "7F 00 00 00 01 00 00 00 00 04"},
        {"Text row0", DataType::Text, true, Value::text("row0"), "7F 75 72 7B 56 00"},
        {"Text aOa desc", DataType::Text, false, Value::text("a\u00D3a"), "80 9F 8D 9F FD BF"},
        {"GUID", DataType::Guid, true,
         guidOf({0x7B, 0x9B, 0xC4, 0x0F, 0x56, 0xE6, 0x28, 0x42, 0xAE, 0xDC, 0xDF, 0x8B, 0xDF, 0x4C, 0x4A, 0x64}),
         "7F 0F C4 9B 7B E6 56 42 28 09 AE DC DF 8B DF 4C 4A 64 08"},
        {"GUID desc (09 markers stay)", DataType::Guid, false,
         guidOf({0x7B, 0x9B, 0xC4, 0x0F, 0x56, 0xE6, 0x28, 0x42, 0xAE, 0xDC, 0xDF, 0x8B, 0xDF, 0x4C, 0x4A, 0x64}),
         "80 F0 3B 64 84 19 A9 BD D7 09 51 23 20 74 20 B3 B5 9B F7"},
    };
    for (const auto& c : cases) EXPECT_EQ(segment(c.type, c.ascending, c.value), c.key) << c.what;
}

// Binary lengths the files do not show: pieces of 8, 09 between them, the count at the end.
TEST(IndexKey, BinaryValuesAreCutIntoCountedPieces) {
    // An empty value still writes one piece of zeros with count 00, which keeps it apart from
    // Null, the single byte 00.
    EXPECT_EQ(segment(DataType::Binary, true, Value::binary({})), "7F 00 00 00 00 00 00 00 00 00");
    // Exactly eight bytes fill one piece and end with count 08; no empty piece follows.
    EXPECT_EQ(segment(DataType::Binary, true, Value::binary({1, 2, 3, 4, 5, 6, 7, 8})),
              "7F 01 02 03 04 05 06 07 08 08");
    // The 09 after a full piece says that more follows. Being greater than the count 08, it sorts
    // a longer value after its own first eight bytes.
    EXPECT_EQ(segment(DataType::Binary, true, Value::binary({1, 2, 3, 4, 5, 6, 7, 8, 9})),
              "7F 01 02 03 04 05 06 07 08 09 09 00 00 00 00 00 00 00 01");
    // Descending complements the padding and the count too: 01 gives FE, 00 gives FF and the count
    // 01 gives FE.
    EXPECT_EQ(segment(DataType::Binary, false, Value::binary({1})), "80 FE FF FF FF FF FF FF FF FE");
}

// A compound key is its segments in slot order, each in its own direction (MSysModules2 Index1).
TEST(IndexKey, CompoundKeysJoinSegmentsInSlotOrder) {
    TableDefinition table;
    table.name = "T";
    auto column = [](DataType type, uint16_t number) {
        ColumnDefinition c;
        c.type = type;
        c.number = number;
        return c;
    };
    table.columns = {column(DataType::Long, 0), column(DataType::Text, 1), column(DataType::Long, 2)};
    RealIndexDefinition index;
    // Each pair is a column number and whether it ascends, so the key begins with the text in
    // column 1, not with column 0. The text gives 7F 6F 76 7D 76 64 61 00, where S and s share the
    // byte 76; Long 2 gives 7F 80 00 00 02, and Long 1 descending gives 80 7F FF FF FE.
    index.columns = {{1, true}, {0, true}, {2, false}};
    const std::vector<Value> row{Value::longInt(2), Value::text("MSysDb"), Value::longInt(1)};
    EXPECT_EQ(hexBytes(encodeIndexKey(table, index, row, cp1252())),
              "7F 6F 76 7D 76 64 61 00 7F 80 00 00 02 80 7F FF FF FE");

    // IgnoreNulls leaves a row out only when all its key columns are Null; one value is enough to
    // keep it. keyHasNull differs: a single Null makes it true.
    index.flags = indexflag::IgnoreNulls;
    EXPECT_TRUE(indexHoldsRow(table, index, {Value(), Value(), Value::longInt(1)}));
    EXPECT_FALSE(indexHoldsRow(table, index, {Value(), Value(), Value()}));
    EXPECT_TRUE(keyHasNull(table, index, {Value(), Value::text("x"), Value::longInt(1)}));
    EXPECT_FALSE(keyHasNull(table, index, row));
    // Column 7 is not in the table, and an index that refers to it must raise an error instead of
    // giving a key.
    index.columns = {{7, true}};
    EXPECT_THROW(encodeIndexKey(table, index, row, cp1252()), EngineError);
}

// A stored key tells whether it holds a Null (what the check of a unique index needs): compound
// keys of every segment kind, ascending and descending, each column Null or not in turn.
TEST(IndexKey, StoredKeysTellWhetherTheyHoldANull) {
    TableDefinition table;
    table.name = "T";
    const DataType types[] = {DataType::Text,   DataType::Boolean, DataType::Binary, DataType::Long,
                              DataType::Double, DataType::Guid,    DataType::Byte,   DataType::Text};
    for (uint16_t i = 0; i < std::size(types); ++i) {
        ColumnDefinition c;
        c.type = types[i];
        c.number = i;
        table.columns.push_back(c);
    }
    // One list of choices per column, in column order. Many produce 00 or FF inside their
    // segments, such as Byte 0 (7F 00) and Byte 255 (7F FF), so looking for a Null's byte value
    // anywhere in the key would give wrong answers. The binary lengths 0, 8 and 17 make one, one
    // and three pieces.
    const std::vector<std::vector<Value>> values = {
        {Value::text("Ärger"), Value::text(""), Value::text(std::string(40, 'z')), Value::text("e\xC3\xA9")},
        {Value::boolean(true), Value::boolean(false)},
        {Value::binary({}), Value::binary(std::vector<uint8_t>(8, 9)), Value::binary(std::vector<uint8_t>(17, 0))},
        {Value::longInt(0), Value::longInt(-7)},
        {Value::dbl(0.0), Value::dbl(-2.5)},
        {guidOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})},
        {Value::byte(0), Value::byte(255)},
        {Value::text("x"), Value::text("\xC3\xA0 la")},
    };
    for (int round = 0; round < 400; ++round) {
        RealIndexDefinition index;
        std::vector<Value> row(table.columns.size());
        for (uint16_t i = 0; i < table.columns.size(); ++i) {
            // Rotates the columns so that each type comes first in some rounds, and takes the
            // direction from the round's bits. Round 0 makes them all descending.
            index.columns.push_back({uint16_t((i + round) % table.columns.size()), (round >> i) % 3 != 0});
            const auto& choices = values[i];
            // A skipped column keeps the default Value, which is Null. In round 0 these are
            // columns 0 and 5.
            if ((round * 7 + i * 3) % 5 != 0) row[i] = choices[size_t(round + i) % choices.size()];
        }
        // Keeps 1 to 8 columns, so a Null in the row may lie outside the index and must not count.
        // Round 0 keeps just column 0, which is Null and descending, so the key is FF.
        index.columns.resize(1 + size_t(round) % table.columns.size());
        const IndexKey key = encodeIndexKey(table, index, row, cp1252());
        // keyBytesHoldNull gets no values, so it has to find where one segment ends and the next
        // begins from the column types, the directions and the bytes.
        EXPECT_EQ(keyBytesHoldNull(table, index, key), keyHasNull(table, index, row))
            << "round " << round << ": " << hexBytes(key);
    }
}

// Bytewise key order is the values' order: ascending with nulls first, descending reversed.
TEST(IndexKey, KeyOrderIsValueOrder) {
    struct Sorted {
        DataType type;
        std::vector<Value> values;  // ascending, Null first
    };
    // The lists hold close neighbours on purpose. Binary {0} and {0, 0} have the same padded piece
    // and differ only in the count, 01 against 02; {1..8} and {1..8, 0} differ first where 08
    // meets 09. Booleans sort True before False, as their bytes are 00 and FF.
    const Sorted sorted[] = {
        {DataType::Long, {Value(), Value::longInt(INT32_MIN), Value::longInt(-1), Value::longInt(0), Value::longInt(7), Value::longInt(INT32_MAX)}},
        {DataType::Integer, {Value(), Value::integer(-300), Value::integer(-2), Value::integer(5), Value::integer(300)}},
        {DataType::Double, {Value(), Value::dbl(-1e300), Value::dbl(-2.5), Value::dbl(-1e-300), Value::dbl(0.0),
                            Value::dbl(1e-300), Value::dbl(3.25), Value::dbl(doubleOfBits(0x7FF0000000000000))}},
        {DataType::Single, {Value(), Value::single(-8.5f), Value::single(-0.25f), Value::single(0.0f), Value::single(1e20f)}},
        {DataType::Currency, {Value(), Value::currency({-50000}), Value::currency({0}), Value::currency({10000})}},
        {DataType::Binary, {Value(), Value::binary({}), Value::binary({0}), Value::binary({0, 0}), Value::binary({1}),
                            Value::binary({1, 2, 3, 4, 5, 6, 7, 8}), Value::binary({1, 2, 3, 4, 5, 6, 7, 8, 0}),
                            Value::binary({1, 2, 3, 4, 5, 6, 7, 9})}},
        {DataType::Text, {Value(), Value::text(""), Value::text("a"), Value::text("ab"), Value::text("b"),
                          Value::text("\u00E9t\u00E9"), Value::text("zz")}},
        {DataType::Boolean, {Value::boolean(true), Value::boolean(false)}},
    };
    for (const auto& s : sorted)
        for (bool ascending : {true, false})
            for (size_t i = 1; i < s.values.size(); ++i) {
                // Comparing neighbours is enough, since byte order is transitive.
                IndexKey lower, higher;
                appendKeySegment(lower, s.type, ascending, s.values[i - 1], cp1252());
                appendKeySegment(higher, s.type, ascending, s.values[i], cp1252());
                EXPECT_EQ(lower < higher, ascending)
                    << dataTypeName(s.type) << (ascending ? " asc " : " desc ") << hexBytes(lower) << " vs "
                    << hexBytes(higher);
            }
}

TEST(IndexKey, LongValueColumnsCannotBeIndexed) {
    IndexKey key;
    for (DataType type : {DataType::Memo, DataType::LongBinary}) {
        try {
            // The value is Null, so the refusal must come from the column type and not from the
            // contents.
            appendKeySegment(key, type, true, Value(), cp1252());
            ADD_FAILURE() << "no error for " << dataTypeName(type);
        } catch (const EngineError& e) {
            EXPECT_EQ(e.number, 3259);
        }
    }
}

}  // namespace
}  // namespace tabrook
