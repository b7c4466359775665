// encodeRow against RowDecoder: random rows over every type, rows of every length up to a page
// (jump tables), tables without variable columns, gaps in column numbers, and the error cases.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

#include "engine/storage/pager.h"
#include "engine/storage/row_decoder.h"
#include "engine/storage/row_encoder.h"
#include "engine/value/engine_error.h"
#include "tests/support/file_bytes.h"
#include "tests/support/fixture_files.h"

namespace tabrook {
namespace {

using testing::TempDir;
using Bytes = std::vector<uint8_t>;

const CodePage& cp1252() { return CodePage::get(1252); }

struct Col {
    DataType type;
    uint16_t length = 0;  // Text and Binary size
    bool fixed = false;   // numbers, GUIDs and Booleans are always fixed
};

bool alwaysFixed(DataType type) {
    return type != DataType::Text && type != DataType::Binary && type != DataType::Memo &&
           type != DataType::LongBinary;
}

uint16_t widthOf(const Col& col) {
    switch (col.type) {
        case DataType::Boolean: return 0;
        case DataType::Byte: return 1;
        case DataType::Integer: return 2;
        case DataType::Long:
        case DataType::Single: return 4;
        case DataType::Currency:
        case DataType::Double:
        case DataType::Date: return 8;
        case DataType::Guid: return 16;
        default: return col.length;
    }
}

// A definition laid out as the original engine does: numbers 0.., running fixed offsets, var
// indexes 0.. among the variable columns.
TableDefinition makeTable(const std::vector<Col>& cols, const std::string& name = "T") {
    TableDefinition table;
    table.name = name;
    uint16_t fixedOffset = 0;
    for (size_t i = 0; i < cols.size(); ++i) {
        ColumnDefinition c;
        c.type = cols[i].type;
        c.number = uint16_t(i);
        c.length = alwaysFixed(c.type) ? widthOf(cols[i]) : cols[i].length;
        if (c.type == DataType::Boolean) c.length = 1;
        c.name = "c" + std::to_string(i);
        const bool fixed = alwaysFixed(c.type) || cols[i].fixed;
        c.flags = columnflag::Always | (fixed ? columnflag::Fixed : 0);
        if (fixed && c.type != DataType::Boolean) {
            c.fixedOffset = fixedOffset;
            fixedOffset += widthOf(cols[i]);
        } else if (!fixed) {
            c.varIndex = table.variableColumns++;
        }
        table.columns.push_back(c);
    }
    table.maxColumns = uint16_t(cols.size());
    return table;
}

// A long-value field holding `data` inline (flag 0x80).
Bytes inlineField(const Bytes& data) {
    const size_t n = data.size();
    Bytes field = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), 0x80, 0, 0, 0, 0, 0, 0, 0, 0};
    field.resize(12 + n);
    std::copy(data.begin(), data.end(), field.begin() + 12);
    return field;
}

Bytes bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// A RowDecoder over a one-page scratch file (inline long values never reach the pager).
class Decoding {
public:
    Decoding() {
        const std::string path = dir_.file("scratch.mdb");
        testing::writeFileBytes(path, Bytes(kPageSize, 0));
        pager_ = std::make_unique<Pager>(posixVfs(), path, posixVfs().open(path, OpenMode::ReadOnly), true);
    }
    std::vector<Value> decode(const TableDefinition& table, const Bytes& row) {
        RowDecoder decoder(table, cp1252(), *pager_);
        decoder.load(row, 99);
        std::vector<Value> out;
        for (size_t i = 0; i < table.columns.size(); ++i) out.push_back(decoder.value(i));
        return out;
    }
    Bytes stored(const TableDefinition& table, const Bytes& row, size_t index) {
        RowDecoder decoder(table, cp1252(), *pager_);
        decoder.load(row, 99);
        auto bytes = decoder.storedBytes(index);
        return {bytes.begin(), bytes.end()};
    }

private:
    TempDir dir_;
    std::unique_ptr<Pager> pager_;
};

// What the decoder must return for a value given to the encoder.
Value expectedBack(const ColumnDefinition& column, const Value& given) {
    if (column.type == DataType::Boolean) return given.isNull() ? Value::boolean(false) : given;
    if (given.isNull() || !column.isLongValue()) return given;
    Bytes data(given.asBinary().begin() + 12, given.asBinary().end());
    if (column.type == DataType::LongBinary) return Value::binary(data);
    return Value::text(cp1252().decode(std::string(data.begin(), data.end())));
}

void expectRoundTrip(Decoding& decoding, const TableDefinition& table, const std::vector<Value>& values) {
    const Bytes row = encodeRow(table, values, cp1252());
    const std::vector<Value> back = decoding.decode(table, row);
    for (size_t i = 0; i < values.size(); ++i) {
        const ColumnDefinition& column = table.columns[i];
        EXPECT_EQ(back[i], expectedBack(column, values[i])) << "field " << column.name << " row size " << row.size();
        if (column.isLongValue() && !values[i].isNull()) {
            EXPECT_EQ(decoding.stored(table, row, i), values[i].asBinary()) << column.name;
        }
    }
    std::vector<Value> again;
    for (size_t i = 0; i < values.size(); ++i)
        again.push_back(table.columns[i].isLongValue() && !back[i].isNull()
                            ? Value::binary(decoding.stored(table, row, i))
                            : back[i]);
    EXPECT_EQ(encodeRow(table, again, cp1252()), row) << "re-encoding the decoded row";
}

class Randoms {
public:
    explicit Randoms(uint32_t seed) : rng_(seed) {}
    uint64_t next() { return rng_(); }
    size_t below(size_t n) { return n == 0 ? 0 : next() % n; }
    Bytes bytes(size_t n) {
        Bytes b(n);
        for (auto& x : b) x = uint8_t(next());
        return b;
    }
    // Text of exactly n code-page characters, some outside ASCII.
    std::string text(size_t n) {
        static const char* const pieces[] = {"a", "Z", "0", " ", "\xC3\xA9", "\xC3\xBC", "\xE2\x82\xAC", "'", "\xC2\x81"};
        std::string s;
        for (size_t i = 0; i < n; ++i) s += pieces[below(std::size(pieces))];
        return s;
    }
    Value valueFor(const ColumnDefinition& column) {
        if (below(4) == 0) return Value();
        switch (column.type) {
            case DataType::Boolean: return Value::boolean(below(2));
            case DataType::Byte: return Value::byte(uint8_t(next()));
            case DataType::Integer: return Value::integer(int16_t(next()));
            case DataType::Long: return Value::longInt(int32_t(next()));
            case DataType::Currency: return Value::currency({int64_t(next())});
            case DataType::Single: return Value::single(float(int32_t(next())) / 64.0f);
            case DataType::Double: return Value::dbl(double(int64_t(next())) / 1e6);
            case DataType::Date: return Value::date({double(int64_t(below(3000000)) - 100000) + below(86400) / 86400.0});
            case DataType::Guid: {
                Guid g;
                for (auto& x : g.bytes) x = uint8_t(next());
                return Value::guid(g);
            }
            case DataType::Text: return Value::text(text(below(column.length + 1)));
            case DataType::Binary: return Value::binary(bytes(column.isFixed() ? column.length : below(column.length + 1)));
            case DataType::Memo: return Value::binary(inlineField(bytesOf(cp1252().encode(text(below(40))))));
            case DataType::LongBinary: return Value::binary(inlineField(bytes(below(40))));
        }
        return Value();
    }

private:
    std::mt19937_64 rng_;
};

const std::vector<Col> kEveryType = {
    {DataType::Text, 50},    {DataType::Byte},   {DataType::Boolean},    {DataType::Integer},
    {DataType::Long},        {DataType::Memo},   {DataType::Currency},   {DataType::Single},
    {DataType::Binary, 100}, {DataType::Double}, {DataType::Date},       {DataType::Guid},
    {DataType::Boolean},     {DataType::Long, 0, false}, {DataType::LongBinary}, {DataType::Text, 255},
    {DataType::Binary, 20, true},
};

TEST(RowEncoder, RandomRowsOfEveryTypeDecodeToTheirValues) {
    Decoding decoding;
    TableDefinition table = makeTable(kEveryType);
    // A Long stored as a variable column, as some application tables do.
    table.columns[13].flags = columnflag::Always;
    table.columns[13].varIndex = table.variableColumns++;
    ASSERT_EQ(table.variableColumns, 6);
    Randoms random(20240611);
    for (int n = 0; n < 500; ++n) {
        std::vector<Value> values;
        for (const auto& column : table.columns) values.push_back(random.valueFor(column));
        expectRoundTrip(decoding, table, values);
        if (::testing::Test::HasFailure()) break;
    }
}

TEST(RowEncoder, MatchesTheStoredRowOfTheWorkedExample) {
    // testV1997.mdb Table1, page 31 row 1 (jet3-storage.md 4.6).
    TableDefinition table = makeTable({{DataType::Text, 50}, {DataType::Text, 100}, {DataType::Byte},
                                       {DataType::Integer}, {DataType::Long}, {DataType::Double},
                                       {DataType::Date}, {DataType::Currency}, {DataType::Boolean}});
    const std::vector<Value> values = {
        Value::text("abcdefg"), Value::text("hijklmnop"), Value::byte(2), Value::integer(222),
        Value::longInt(333333333), Value::dbl(444.555), Value::date({27293.0}),
        Value::currency({35000}), Value::boolean(true)};
    Bytes expected = {0x09, 0x02, 0xde, 0x00, 0x55, 0x43, 0xde, 0x13, 0x7b, 0x14, 0xae, 0x47, 0xe1, 0xc8,
                      0x7b, 0x40, 0x00, 0x00, 0x00, 0x00, 0x40, 0xa7, 0xda, 0x40, 0xb8, 0x88, 0x00, 0x00,
                      0x00, 0x00, 0x00, 0x00};
    for (uint8_t c : std::string("abcdefghijklmnop")) expected.push_back(c);
    for (uint8_t b : {0x30, 0x27, 0x20, 0x02, 0xff, 0x01}) expected.push_back(b);
    EXPECT_EQ(encodeRow(table, values, cp1252()), expected);
}

// Rows of every length from a few bytes to a full page, the data spread so that offsets cross
// 256-byte boundaries at different var-table entries.
TEST(RowEncoder, RowsOfEveryLengthKeepTheirJumpTablesReadable) {
    Decoding decoding;
    std::vector<Col> cols = {{DataType::Long}, {DataType::Boolean}};
    for (int i = 0; i < 9; ++i) cols.push_back({DataType::Text, 255});
    cols.push_back({DataType::Memo});
    const TableDefinition table = makeTable(cols);
    const size_t nvar = table.variableColumns, mask = 2, fixedEnd = 1 + 4;
    std::set<size_t> lengths;
    size_t mostJumps = 0;
    bool sawUnusedJump = false, sawUsedJump = false, refused = false;
    Randoms random(7);
    for (size_t total = 0; total <= 2400; ++total) {
        std::vector<Value> values = {Value::longInt(int32_t(total)), Value::boolean(total % 2)};
        size_t left = total;
        const size_t step = 1 + total % 255;  // chunk size varies with the total
        for (int i = 0; i < 9; ++i) {
            const size_t n = std::min({left, step, size_t(255)});
            values.push_back(n == 0 && i % 2 ? Value() : Value::text(std::string(n, char('a' + i))));
            left -= n;
        }
        values.push_back(Value::binary(inlineField(random.bytes(left))));
        const size_t data = total + 12;
        Bytes row;
        try {
            row = encodeRow(table, values, cp1252());
        } catch (const EngineError& e) {
            EXPECT_EQ(e.number, 3047) << e.text;
            refused = true;
            continue;
        }
        EXPECT_FALSE(refused) << "a longer row was accepted after a shorter one was refused, total " << total;
        expectRoundTrip(decoding, table, values);
        const size_t jumps = (row.size() - 1) / 256;
        ASSERT_EQ(row.size(), fixedEnd + data + (nvar + 1) + jumps + 1 + mask) << "tight packing, total " << total;
        lengths.insert(row.size());
        mostJumps = std::max(mostJumps, jumps);
        for (size_t m = 0; m < jumps; ++m) {
            const uint8_t jump = row[row.size() - mask - 2 - m];
            (jump == 0xFF ? sawUnusedJump : sawUsedJump) = true;
        }
        if (::testing::Test::HasFailure()) break;
    }
    for (size_t length : {size_t(255), size_t(256), size_t(258), size_t(512), size_t(2000), kMaxRowLength})
        EXPECT_TRUE(lengths.count(length)) << length;
    // 257 cannot occur: with its jump byte the data of a 257-byte row makes 258.
    EXPECT_FALSE(lengths.count(257));
    EXPECT_GE(mostJumps, 7u);
    EXPECT_TRUE(sawUnusedJump);
    EXPECT_TRUE(sawUsedJump);
}

// With no variable columns a row still ends in the offset table: just the end of the data and a
// count of 0, so that a variable column added later leaves the rows written before readable.
TEST(RowEncoder, ATableWithoutVariableColumnsKeepsAnEmptyOffsetTable) {
    Decoding decoding;
    std::vector<Col> cols = {{DataType::Long}, {DataType::Boolean}, {DataType::Double},
                             {DataType::Binary, 240, true}};
    const TableDefinition table = makeTable(cols);
    const std::vector<Value> values = {Value::longInt(-5), Value::boolean(true), Value(),
                                       Value::binary(Bytes(240, 0x5A))};
    const Bytes row = encodeRow(table, values, cp1252());
    ASSERT_EQ(row.size(), 1u + 4 + 8 + 240 + 2 + 1);  // 256 bytes: eod and nvar, no jump byte
    EXPECT_EQ(row[253], 253);                          // eod
    EXPECT_EQ(row[254], 0);                            // nvar
    EXPECT_EQ(row.back(), 0x0B);                       // columns 0, 1 and 3 present
    expectRoundTrip(decoding, table, values);
    // Past 256 bytes the end of the data needs a jump byte.
    cols.push_back({DataType::Currency});
    const TableDefinition wider = makeTable(cols);
    const std::vector<Value> more = {Value(), Value(), Value::dbl(1.5), Value::binary(Bytes(240, 1)),
                                     Value::currency({7})};
    const Bytes long_row = encodeRow(wider, more, cp1252());
    ASSERT_EQ(long_row.size(), 1u + 4 + 8 + 240 + 8 + 1 + 1 + 1 + 1);
    EXPECT_EQ(long_row[261], 261 - 256);  // eod, low byte
    EXPECT_EQ(long_row[262], 0);          // the jump entry for 256 marks entry 0, the eod
    expectRoundTrip(decoding, wider, more);
}

// Columns 1, 3, 4, 6 and 8 were deleted: their mask bits stay, clear; their fixed bytes stay,
// zero; the var slots of dead variable columns (1 and 3) are written empty.
TEST(RowEncoder, GapsLeftByDeletedColumnsAreWrittenAsNull) {
    Decoding decoding;
    TableDefinition table;
    table.name = "Gaps";
    table.maxColumns = 10;
    table.variableColumns = 4;
    auto add = [&](DataType type, uint16_t number, bool fixed, uint16_t where, uint16_t length) {
        ColumnDefinition c;
        c.type = type;
        c.number = number;
        c.flags = columnflag::Always | (fixed ? columnflag::Fixed : 0);
        (fixed ? c.fixedOffset : c.varIndex) = where;
        c.length = length;
        c.name = "n" + std::to_string(number);
        table.columns.push_back(c);
    };
    add(DataType::Long, 0, true, 0, 4);
    add(DataType::Text, 2, false, 0, 20);
    add(DataType::Integer, 5, true, 8, 2);  // bytes 4..7 belonged to a deleted column
    add(DataType::Text, 7, false, 2, 20);
    add(DataType::Boolean, 9, true, 0, 1);
    const std::vector<Value> values = {Value::longInt(0x01020304), Value::text("xy"), Value::integer(-2),
                                       Value::text("pqr"), Value::boolean(true)};
    const Bytes row = encodeRow(table, values, cp1252());
    EXPECT_EQ(row[0], 10);
    EXPECT_EQ(Bytes(row.begin() + 5, row.begin() + 9), Bytes(4, 0));
    // 11 fixed bytes, 5 var bytes, 5 offsets, nvar, 2 mask bytes.
    ASSERT_EQ(row.size(), 1u + 10 + 5 + 5 + 1 + 2);
    EXPECT_EQ(row[row.size() - 3], 4);
    EXPECT_EQ(row[row.size() - 2], 0xA5);  // bits 0, 2, 5, 7
    EXPECT_EQ(row[row.size() - 1], 0x02);  // bit 9
    // var table backwards: eod, var 3, var 2, var 1, var 0; vars 1 and 3 are empty.
    EXPECT_EQ(Bytes(row.begin() + 16, row.begin() + 21), (Bytes{16, 16, 13, 13, 11}));
    expectRoundTrip(decoding, table, values);
    // More var slots than the definition counts: every slot up to the highest index is written.
    table.variableColumns = 1;
    const Bytes shorter = encodeRow(table, values, cp1252());
    EXPECT_EQ(shorter.size(), row.size() - 1);
    EXPECT_EQ(shorter[shorter.size() - 3], 3);
    expectRoundTrip(decoding, table, values);
}

// Variable columns whose slots do not follow the descriptor order (a table written elsewhere, or
// changed since) are laid out by slot, whichever order their values come in.
TEST(RowEncoder, VariableColumnsOutOfSlotOrderAreLaidOutBySlot) {
    Decoding decoding;
    TableDefinition table =
        makeTable({{DataType::Text, 10}, {DataType::Long}, {DataType::Text, 10}});
    std::swap(table.columns[0].varIndex, table.columns[2].varIndex);
    const std::vector<Value> values = {Value::text("ab"), Value::longInt(7), Value::text("xyz")};
    // ncols, the Long, var 0 "xyz", var 1 "ab", offsets eod / var 1 / var 0, nvar, mask.
    const Bytes expected = {3, 7, 0, 0, 0, 'x', 'y', 'z', 'a', 'b', 10, 8, 5, 2, 0x07};
    EXPECT_EQ(encodeRow(table, values, cp1252()), expected);
    expectRoundTrip(decoding, table, values);
    // A Null in the slot that comes first leaves it empty, still before the other.
    const std::vector<Value> withNull = {Value::text("ab"), Value::longInt(7), Value()};
    EXPECT_EQ(encodeRow(table, withNull, cp1252()),
              (Bytes{3, 7, 0, 0, 0, 'a', 'b', 7, 5, 5, 2, 0x03}));
    expectRoundTrip(decoding, table, withNull);
}

// Offsets 1, 201, 401, 601 and eod 701: the jump entry for 256 (index 2, var 2) sits right
// before nvar, the one for 512 (index 3) before it.
TEST(RowEncoder, JumpEntriesAreStoredBackwards) {
    const TableDefinition table = makeTable(std::vector<Col>(4, Col{DataType::Text, 255}));
    const std::vector<Value> values = {Value::text(std::string(200, 'a')), Value::text(std::string(200, 'b')),
                                       Value::text(std::string(200, 'c')), Value::text(std::string(100, 'd'))};
    const Bytes row = encodeRow(table, values, cp1252());
    ASSERT_EQ(row.size(), 710u);
    EXPECT_EQ(Bytes(row.begin() + 701, row.end()), (Bytes{0xBD, 0x59, 0x91, 0xC9, 0x01, 0x03, 0x02, 0x04, 0x0F}));
}

TEST(RowEncoder, EmptyTextIsPresentWithZeroLengthAndNullIsAbsent) {
    Decoding decoding;
    const TableDefinition table = makeTable({{DataType::Text, 10}, {DataType::Text, 10}, {DataType::Memo}});
    const Bytes row = encodeRow(table, {Value::text(""), Value(), Value::binary({})}, cp1252());
    EXPECT_EQ(row.size(), 1u + 4 + 1 + 1);
    EXPECT_EQ(row.back(), 0x05);
    const auto back = decoding.decode(table, row);
    EXPECT_EQ(back[0], Value::text(""));
    EXPECT_TRUE(back[1].isNull());
    EXPECT_EQ(back[2], Value::text(""));
}

TEST(RowEncoder, SizesCountCodePageBytes) {
    Decoding decoding;
    const TableDefinition table = makeTable({{DataType::Text, 4}});
    // Eight UTF-8 bytes, four stored bytes: fits.
    expectRoundTrip(decoding, table, {Value::text("\xC3\xA9\xE2\x82\xAC\xC3\xBC" "a")});
}

struct ErrorCase {
    const char* what;
    std::vector<Col> cols;
    std::vector<Value> values;
    int number;
    std::string text;  // expected message, or a part of it
};

TEST(RowEncoder, RefusesValuesThatDoNotFit) {
    const std::vector<ErrorCase> cases = {
        {"text into Long", {{DataType::Long}}, {Value::text("1")}, err::TypeMismatch, "field \"c0\""},
        {"Long into Integer", {{DataType::Integer}}, {Value::longInt(1)}, err::TypeMismatch, "field \"c0\""},
        {"text into Memo", {{DataType::Memo}}, {Value::text("m")}, err::TypeMismatch, "field \"c0\""},
        {"number into Boolean", {{DataType::Boolean}}, {Value::byte(1)}, err::TypeMismatch, "field \"c0\""},
        {"binary into Text", {{DataType::Text, 5}}, {Value::binary({1})}, err::TypeMismatch, "field \"c0\""},
        {"text too long", {{DataType::Byte}, {DataType::Text, 5}}, {Value(), Value::text("abcdef")}, 3163,
         "the text for field \"c1\" is longer than its size 5"},
        {"binary too long", {{DataType::Binary, 3}}, {Value::binary({1, 2, 3, 4})}, 3163,
         "the data for field \"c0\" is longer than its size 3"},
        {"fixed binary too long", {{DataType::Binary, 3, true}}, {Value::binary({1, 2, 3, 4})}, 3163, "size 3"},
        {"character outside the code page", {{DataType::Text, 5}}, {Value::text("\xE4\xB8\xAD")},
         err::ConversionFailed, ""},
        {"short long-value field", {{DataType::LongBinary}}, {Value::binary(Bytes(11, 0))}, err::InvalidArgument,
         "field for \"c0\""},
        {"too few values", {{DataType::Long}, {DataType::Long}}, {Value()}, err::InvalidArgument, "needs 2 values"},
        {"row too large",
         {{DataType::Text, 255}, {DataType::Text, 255}, {DataType::Text, 255}, {DataType::Text, 255},
          {DataType::Text, 255}, {DataType::Text, 255}, {DataType::Text, 255}, {DataType::Text, 255}},
         std::vector<Value>(8, Value::text(std::string(255, 'x'))), 3047, "table \"Wide\""},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TableDefinition table = makeTable(c.cols, "Wide");
        try {
            encodeRow(table, c.values, cp1252());
            ADD_FAILURE() << "no error";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.number, c.number) << e.text;
            EXPECT_NE(e.text.find(c.text), std::string::npos) << e.text;
        }
    }
}

TEST(RowEncoder, TheLargestRowThatFitsIsAccepted) {
    Decoding decoding;
    // 1 + 7 * 254 + 239 data bytes + 9 offsets + 7 jumps + nvar + mask = 2036.
    std::vector<Col> cols(8, Col{DataType::Text, 255});
    const TableDefinition table = makeTable(cols);
    std::vector<Value> values(8, Value::text(std::string(254, 'y')));
    values[7] = Value::text(std::string(239, 'y'));
    EXPECT_EQ(encodeRow(table, values, cp1252()).size(), kMaxRowLength);
    expectRoundTrip(decoding, table, values);
    values[7] = Value::text(std::string(240, 'y'));
    EXPECT_THROW(encodeRow(table, values, cp1252()), EngineError);
}

}  // namespace
}  // namespace tabrook
