// The row order of a dynaset `SELECT * FROM T ORDER BY F, ...` whose ORDER BY fields lead an
// index of T, read from that index's entries: only the row ids are kept, no row is fetched and no
// key is sorted. Any other statement is left to the SQL engine.
#include <algorithm>
#include <unordered_set>

#include "engine/dao/dao_state.h"
#include "engine/sql/ast.h"
#include "engine/sql/index_cursor.h"
#include "engine/storage/table_scan.h"

namespace tabrook {
namespace {

struct RowIdHash {
    size_t operator()(RowId id) const { return std::hash<uint32_t>()(id.pointer()); }
};

// The table a plain `SELECT * FROM T` (no filter, grouping, DISTINCT, TOP, UNION or INTO) reads.
const sql::FromItem* plainTableSelect(const sql::SelectStmt& select) {
    if (select.distinct || select.top || select.where || !select.groupBy.empty() || select.having ||
        !select.into.empty() || select.unionNext || select.transform || select.from.size() != 1 ||
        select.items.size() != 1 || !select.items[0].star)
        return nullptr;
    const sql::FromItem& from = *select.from[0];
    if (from.kind != sql::FromItem::Kind::Table) return nullptr;
    return &from;
}

// The table's descriptor position of each ORDER BY field with its direction; none when an item
// is not a field of the table.
std::optional<std::vector<std::pair<size_t, bool>>> orderColumns(const sql::SelectStmt& select,
                                                                 const sql::FromItem& from,
                                                                 const TableDefinition& def,
                                                                 const CodePage& codePage) {
    const std::string& star = select.items[0].starQualifier;
    const std::string& name = from.alias.empty() ? from.table : from.alias;
    if (!star.empty() && !sameName(star, name, codePage)) return std::nullopt;
    std::vector<std::pair<size_t, bool>> wanted;
    for (const sql::OrderItem& item : select.orderBy) {
        const sql::Expr& e = *item.expr;
        if (e.kind != sql::ExprKind::Column) return std::nullopt;
        if (!e.qualifier.empty() && !sameName(e.qualifier, name, codePage)) return std::nullopt;
        std::optional<size_t> column;
        for (size_t i = 0; i < def.columns.size() && !column; ++i)
            if (sameName(def.columns[i].name, e.name, codePage)) column = i;
        if (!column) return std::nullopt;
        wanted.emplace_back(*column, item.descending);
    }
    return wanted;
}

struct OrderIndex {
    size_t realIndex = 0;
    bool reversed = false;  // walked from its last entry
};

// The first index whose leading fields are the wanted ones, all in its direction or all against it.
std::optional<OrderIndex> indexForOrder(const TableDefinition& def,
                                        const std::vector<std::pair<size_t, bool>>& wanted) {
    for (const LogicalIndexDefinition& logical : def.logicalIndexes) {
        const RealIndexDefinition& real = def.realIndexes.at(logical.realIndex);
        if (real.columns.size() < wanted.size()) continue;
        bool fits = true;
        std::optional<bool> reversed;
        for (size_t i = 0; i < wanted.size() && fits; ++i) {
            const ColumnDefinition* column = def.columnByNumber(real.columns[i].columnNumber);
            if (!column || size_t(column - def.columns.data()) != wanted[i].first) fits = false;
            const bool against = wanted[i].second == real.columns[i].ascending;
            if (reversed && *reversed != against) fits = false;
            reversed = against;
        }
        if (fits) return OrderIndex{logical.realIndex, reversed.value_or(false)};
    }
    return std::nullopt;
}

// The rows in the index's order; rows it leaves out (all-Null keys of an IgnoreNulls index) come
// first, where Nulls sort, and last when the order is reversed.
std::vector<RowId> rowsInIndexOrder(JetFile& jet, const TableDefinition& def,
                                    const OrderIndex& order) {
    const RealIndexDefinition& real = def.realIndexes.at(order.realIndex);
    std::vector<RowId> entries;
    entries.reserve(def.rowCount);
    sql::IndexCursor cursor(jet.pager(), real.rootPage, def.name);
    for (cursor.seek({}); cursor.valid(); cursor.next()) entries.push_back(cursor.row());
    std::vector<RowId> rows;
    if (real.flags & indexflag::IgnoreNulls) {
        const std::unordered_set<RowId, RowIdHash> indexed(entries.begin(), entries.end());
        for (RowId id : listTableRows(jet.pager(), def))
            if (!indexed.count(id)) rows.push_back(id);
        rows.insert(rows.end(), entries.begin(), entries.end());
    } else {
        rows = std::move(entries);
    }
    if (order.reversed) std::reverse(rows.begin(), rows.end());
    return rows;
}

}  // namespace

std::optional<IndexOrderedRows> indexOrderedRows(DatabaseState& db,
                                                 const sql::Statement& statement) {
    const auto* select = std::get_if<sql::SelectPtr>(&statement.body);
    if (!select || (*select)->orderBy.empty()) return std::nullopt;
    const sql::FromItem* from = plainTableSelect(**select);
    if (!from) return std::nullopt;
    JetFile& jet = db.jet();
    std::shared_ptr<TableDefState> table;
    for (const auto& candidate : db.tableList())
        if (sameName(candidate->entry.name, from->table, jet.codePage())) table = candidate;
    if (!table || table->isNew) return std::nullopt;
    const TableDefinition& def = table->definition();
    const auto wanted = orderColumns(**select, *from, def, jet.codePage());
    if (!wanted) return std::nullopt;
    const auto order = indexForOrder(def, *wanted);
    if (!order) return std::nullopt;
    return IndexOrderedRows{table, rowsInIndexOrder(jet, def, *order)};
}

}  // namespace tabrook
