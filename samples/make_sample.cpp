// tabrook-make-sample FILE: writes the sample database a newcomer can open: customers, products
// (each with a small picture) and orders related to both, with texts, numbers, dates, memos and
// currency, primary keys and indexes.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <vector>

#include "engine/dao/dao.h"

using namespace tabrook;

namespace {

// Builds a small related database from tables of constants, each field described by one of these
// records. The tables come first, then the relations that need them, then the rows inside one
// transaction. Customers and products are filled before orders, because the orders refer to their
// keys by number. The pictures are computed in memory as complete BMP files and stored as binary
// values. An engine error at any step ends the run with its number and text.
struct FieldSpec {
    const char* name;
    int type;
    int size;
    int attributes;
};

// A table whose first field is its primary key; `indexed` names a further field to index.
void createTable(Database& db, const char* name, const std::vector<FieldSpec>& fields, const char* indexed = nullptr) {
    TableDef table = db.CreateTableDef(name);
    for (const auto& f : fields) {
        Field field = table.CreateField(f.name, f.type, f.size);
        if (f.attributes) field.SetAttributes(f.attributes);
        table.Fields().Append(field);
    }
    Index key = table.CreateIndex("PrimaryKey");
    // The leading "+" makes the key ascending, the same notation the second index uses.
    key.SetFields(std::string("+") + fields.front().name);
    key.SetPrimary(true);
    table.Indexes().Append(key);
    // The extra index takes the name of the field it covers.
    if (indexed) {
        Index index = table.CreateIndex(indexed);
        index.SetFields(std::string("+") + indexed);
        table.Indexes().Append(index);
    }
    // The table is appended last, once its fields and indexes are in place.
    db.TableDefs().Append(table);
}

// Orders.`field` refers to `table`'s key of the same name.
void relate(Database& db, const char* table, const char* field) {
    // The name joins both tables, such as "CustomersOrders", so the two relations differ.
    Relation relation = db.CreateRelation(std::string(table) + "Orders", table, "Orders");
    relation.Fields().Append(relation.CreateField(field, field));
    db.Relations().Append(relation);
}

// Writes the low byte first, as BMP headers require. The value 822 in 4 bytes becomes 0x36, 0x03,
// 0, 0.
void putLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A 16 x 16 picture as a 24-bit BMP: a diagonal blend of two colours.
std::vector<uint8_t> picture(uint8_t red, uint8_t green, uint8_t blue) {
    // BMP rows must fill a multiple of 4 bytes. 16 * 3 = 48 already does, so no padding is
    // written; another side length could need some.
    const int side = 16, rowBytes = side * 3, imageBytes = rowBytes * side;
    std::vector<uint8_t> bmp = {'B', 'M'};
    // File size: 54 header bytes plus 48 * 16 = 768 pixel bytes gives 822.
    putLe(bmp, 54 + imageBytes, 4);
    putLe(bmp, 0, 4);
    // The pixels start right after the 14-byte file header and the 40-byte info header.
    putLe(bmp, 54, 4);
    putLe(bmp, 40, 4);
    putLe(bmp, side, 4);
    // A positive height means the rows are stored bottom up, so y = 0 below is the lowest row of
    // the picture.
    putLe(bmp, side, 4);
    putLe(bmp, 1, 2);
    putLe(bmp, 24, 2);
    putLe(bmp, 0, 4);
    putLe(bmp, imageBytes, 4);
    putLe(bmp, 2835, 4);
    putLe(bmp, 2835, 4);
    putLe(bmp, 0, 4);
    putLe(bmp, 0, 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // The largest x + y is 30, equal to the divisor, so t runs from 0 in one corner to 255
            // in the opposite one.
            const int t = (x + y) * 255 / (2 * side - 2);
            // Pixels are stored as blue, green, red. Each channel goes from the given colour at t
            // = 0 to white at t = 255; a red of 184 at t = 127 gives (184 * 128 + 255 * 127) / 255
            // = 219.
            bmp.push_back(static_cast<uint8_t>((blue * (255 - t) + 255 * t) / 255));
            bmp.push_back(static_cast<uint8_t>((green * (255 - t) + 255 * t) / 255));
            bmp.push_back(static_cast<uint8_t>((red * (255 - t) + 255 * t) / 255));
        }
    return bmp;
}

// Writes into the record being added, so it belongs between AddNew and Update.
void set(Recordset& rs, const char* field, const Value& value) { rs.Fields()[field].SetValue(value); }

}  // namespace

// Returns 0 on success, 1 on an engine error and 2 when the argument count is wrong.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tabrook-make-sample FILE\n";
        return 2;
    }
    // Clears an existing file at that path before the new database is created. The result is
    // ignored, so a missing file does not stop the run.
    std::remove(argv[1]);
    try {
        Database db = DBEngine::instance().CreateDatabase(argv[1]);
        createTable(db, "Customers",
                    {{"CustomerID", 4, 0, 17}, {"Name", 10, 50, 0}, {"City", 10, 30, 0}, {"Joined", 8, 0, 0},
                     {"Active", 1, 0, 0}, {"Notes", 12, 0, 0}},
                    "Name");
        createTable(db, "Products",
                    {{"ProductID", 4, 0, 17}, {"Name", 10, 40, 0}, {"Price", 5, 0, 0}, {"Weight", 6, 0, 0},
                     {"InStock", 3, 0, 0}, {"Picture", 11, 0, 0}});
        createTable(db, "Orders",
                    {{"OrderID", 4, 0, 17}, {"CustomerID", 4, 0, 0}, {"ProductID", 4, 0, 0}, {"Quantity", 3, 0, 0},
                     {"OrderDate", 8, 0, 0}, {"Discount", 7, 0, 0}, {"Shipped", 1, 0, 0}},
                    "OrderDate");
        // Both relations name Orders and a parent table, so they can only be made after all three
        // tables exist.
        relate(db, "Customers", "CustomerID");
        relate(db, "Products", "ProductID");

        Workspace ws = DBEngine::instance().Workspaces(0);
        // The rows of all three tables are kept by the single CommitTrans at the end; the tables
        // and relations were made before it began.
        ws.BeginTrans();
        const struct {
            const char* name;
            const char* city;
            // A day count whose fraction is the time of day: 35012.5 is noon.
            double joined;
            bool active;
            const char* notes;
        } customers[] = {
            {"Ada Moreau", "Lyon", 34700.0, true, "Prefers delivery in the morning."},
            {"Bruno Keller", "Zürich", 35012.5, true, nullptr},
            {"Chiara Rossi", "Bologna", 33205.0, false, "Account closed in 1996; keep for the records."},
            {"Dmitri Volkov", "Tallinn", 35400.25, true,
             "Long-standing customer. Asked for a yearly summary of his orders, with the discounts he was "
             "given and the dates they shipped, sent by post before the end of January."},
            {"Émilie Dubois", "Québec", 35600.0, true, nullptr},
        };
        Recordset rs = db.OpenRecordset("Customers", dbOpenDynaset);
        for (const auto& c : customers) {
            rs.AddNew();
            set(rs, "Name", Value::text(c.name));
            set(rs, "City", Value::text(c.city));
            set(rs, "Joined", Value::date(DateTime{c.joined}));
            set(rs, "Active", Value::boolean(c.active));
            // A null note is skipped, so the Notes field of that record is never set.
            if (c.notes) set(rs, "Notes", Value::text(c.notes));
            rs.Update();
        }
        rs.Close();

        const struct {
            const char* name;
            // Currency counts ten-thousandths, so 349900 is 34.99.
            int64_t priceScaled;
            float weight;
            int16_t stock;
            uint8_t r, g, b;
        } products[] = {
            {"Copper kettle", 349900, 1.25f, 12, 184, 115, 51},
            {"Linen tablecloth", 189500, 0.6f, 40, 200, 190, 170},
            {"Oak cutting board", 225000, 2.1f, 7, 140, 100, 60},
            {"Glass carafe", 99900, 0.9f, 25, 120, 170, 210},
        };
        rs = db.OpenRecordset("Products", dbOpenDynaset);
        for (const auto& p : products) {
            rs.AddNew();
            set(rs, "Name", Value::text(p.name));
            set(rs, "Price", Value::currency(Currency{p.priceScaled}));
            set(rs, "Weight", Value::single(p.weight));
            set(rs, "InStock", Value::integer(p.stock));
            set(rs, "Picture", Value::binary(picture(p.r, p.g, p.b)));
            rs.Update();
        }
        rs.Close();

        rs = db.OpenRecordset("Orders", dbOpenDynaset);
        // The remainders spread orders over customers 1 to 5 and products 1 to 4, which relies on
        // those keys being numbered from 1. Order n = 6 gets customer 2, product 3, quantity 1,
        // date 35430 + 66 + 0.5 = 35496.5 and discount 0.10. The last four orders are not shipped.
        for (int n = 0; n < 24; ++n) {
            rs.AddNew();
            set(rs, "CustomerID", Value::longInt(1 + n % 5));
            set(rs, "ProductID", Value::longInt(1 + (n * 3) % 4));
            set(rs, "Quantity", Value::integer(static_cast<int16_t>(1 + n % 6)));
            set(rs, "OrderDate", Value::date(DateTime{35430.0 + n * 11 + (n % 4) * 0.25}));
            // Two orders out of three leave Discount unset. At n = 12 it is set to 0, which gives
            // the sample both unset and zero discounts.
            if (n % 3 == 0) set(rs, "Discount", Value::dbl(0.05 * (n % 4)));
            set(rs, "Shipped", Value::boolean(n < 20));
            rs.Update();
        }
        rs.Close();
        ws.CommitTrans();
        db.Close();
    } catch (const EngineError& e) {
        std::cerr << "error " << e.number << ": " << e.text << "\n";
        return 1;
    }
    return 0;
}
