// Tabrook's half of the benchmarks: the ten-field table filled through the recordset API in one
// transaction (with a primary key and a text index when asked), and a scan of every field.
#include "bench/tabrook_side.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/bench_measure.h"
#include "bench/bench_rows.h"
#include "engine/dao/dao.h"

namespace tabrook::bench {

// Drives the DAO-style API from table definition to stored rows and back, with the clock running
// from before the database is opened until after it is closed. tabrookInsert describes the table
// in memory, appends it to the database, then writes rows through field handles bound once.
// tabrookScan walks a snapshot of that table and adds each value in the form sqliteScan uses for
// the same column, so it needs a file that tabrookInsert has filled.
double tabrookInsert(const std::string& path, int64_t rows, bool indexed) {
    const auto start = std::chrono::steady_clock::now();
    Database db = DBEngine::instance().CreateDatabase(path);
    TableDef table = db.CreateTableDef("Customers");
    // Type 10 is Text, and only there does the size matter: name holds up to 50. The 17 on id is
    // fieldattr::AutoIncrement plus fieldattr::Fixed, 16 + 1.
    const struct {
        const char* name;
        int type;
        int size;
        int attributes;
    } fields[] = {{"id", 4, 0, 17},   {"name", 10, 50, 0}, {"city", 10, 30, 0}, {"quantity", 3, 0, 0},
                  {"price", 5, 0, 0}, {"ratio", 7, 0, 0},  {"due", 8, 0, 0},    {"active", 1, 0, 0},
                  {"code", 2, 0, 0},  {"note", 10, 100, 0}};
    for (const auto& f : fields) {
        Field field = table.CreateField(f.name, f.type, f.size);
        // Attributes can be set only while the field is new; once its table is stored, the call is
        // refused with 3219.
        if (f.attributes) field.SetAttributes(f.attributes);
        table.Fields().Append(field);
    }
    // The indexes join the definition before it is appended, so they are created with the empty
    // table and kept up to date by each insert.
    if (indexed) {
        Index key = table.CreateIndex("PrimaryKey");
        key.SetFields("+id");
        key.SetPrimary(true);
        table.Indexes().Append(key);
        Index name = table.CreateIndex("name");
        name.SetFields("+name");
        table.Indexes().Append(name);
    }
    // Nothing is stored until this call, so it must come after the fields and indexes and before
    // OpenRecordset. It also comes before BeginTrans, which leaves the transaction to the rows.
    db.TableDefs().Append(table);
    Workspace ws = DBEngine::instance().Workspaces(0);
    ws.BeginTrans();
    Recordset rs = db.OpenRecordset("Customers", dbOpenDynaset);
    Fields f = rs.Fields();
    std::vector<Field> bound;
    for (int i = 0; i < f.Count(); ++i) bound.push_back(f[i]);
    for (int64_t n = 0; n < rows; ++n) {
        const BenchRow row = benchRow(n);
        rs.AddNew();
        // Starts at 1 because id is an AutoIncrement field and gets no value here. The positions
        // follow the fields array above.
        bound[1].SetValue(Value::text(row.name));
        bound[2].SetValue(Value::text(row.city));
        bound[3].SetValue(Value::integer(row.quantity));
        bound[4].SetValue(Value::currency(Currency{row.priceScaled}));
        bound[5].SetValue(Value::dbl(row.ratio));
        bound[6].SetValue(Value::date(DateTime{row.when}));
        bound[7].SetValue(Value::boolean(row.active));
        bound[8].SetValue(Value::byte(row.code));
        // An empty note is left unset, where sqliteInsert binds a null.
        if (!row.note.empty()) bound[9].SetValue(Value::text(row.note));
        rs.Update();
    }
    // The recordset is closed before the commit, and the commit and the close of the database both
    // count in the returned time.
    rs.Close();
    ws.CommitTrans();
    db.Close();
    return secondsSince(start);
}

// Opens the file read-only and adds to the caller's checksum and rowsRead, which must start at
// zero.
double tabrookScan(const std::string& path, uint64_t& checksum, int64_t& rowsRead) {
    const auto start = std::chrono::steady_clock::now();
    Database db = DBEngine::instance().OpenDatabase(path, true, true);
    Recordset rs = db.OpenRecordset("Customers", dbOpenSnapshot);
    Fields f = rs.Fields();
    std::vector<Field> bound;
    for (int i = 0; i < f.Count(); ++i) bound.push_back(f[i]);
    for (; !rs.Eof(); rs.MoveNext()) {
        for (const Field& field : bound) {
            const Value v = field.GetValue();
            switch (v.kind()) {
                case Value::Kind::Text: checksum += v.asText().size(); break;
                case Value::Kind::Long: checksum += static_cast<uint64_t>(v.asLong()); break;
                case Value::Kind::Integer: checksum += static_cast<uint64_t>(v.asInteger()); break;
                case Value::Kind::Byte: checksum += v.asByte(); break;
                // True adds 2^64 - 1, which in wrapping arithmetic is the -1 that SQLite stores.
                case Value::Kind::Boolean: checksum += v.asBoolean() ? uint64_t(-1) : 0; break;  // as -1 / 0
                // The scaled integer is added as it is, matching the priceScaled that sqliteInsert
                // stores in an INTEGER column.
                case Value::Kind::Currency: checksum += static_cast<uint64_t>(v.asCurrency().scaled); break;
                case Value::Kind::Double: {
                    double d = v.asDouble();
                    uint64_t bits;
                    std::memcpy(&bits, &d, 8);
                    checksum += bits;
                    break;
                }
                case Value::Kind::Date: {
                    // A date counts as its day number, a double, and goes in by bit pattern like
                    // the REAL column due on the SQLite side.
                    double d = v.asDate().days;
                    uint64_t bits;
                    std::memcpy(&bits, &d, 8);
                    checksum += bits;
                    break;
                }
                default: break;
            }
        }
        ++rowsRead;
    }
    rs.Close();
    db.Close();
    return secondsSince(start);
}

}  // namespace tabrook::bench
