// ViewerQuery and OpenViewerRecordset.
#include "records/viewer_query.h"

namespace tabrook {
namespace {

// Builds the SQL text for one table and opens it, checking each name before it is placed between
// brackets. A refused name throws EngineError, so the caller gets no recordset.
constexpr int kBadName = 3125;

void checkBracketable(const std::string& what, const std::string& name) {
    if (name.find(']') != std::string::npos)
        throw EngineError(kBadName, "the " + what + " name \"" + name +
                                        "\" holds \"]\", which the viewer's query cannot hold");
}

}  // namespace

std::string ViewerQuery(const std::string& tableName, const std::string& orderField) {
    checkBracketable("table", tableName);
    std::string query = "SELECT * FROM [" + tableName + "] ";
    // For "Orders" and "OrderDate" the result is "SELECT * FROM [Orders] ORDER BY [OrderDate] ";
    // with an empty orderField it ends after the table name.
    if (!orderField.empty()) {
        checkBracketable("field", orderField);
        query += "ORDER BY [" + orderField + "] ";
    }
    return query;
}

Recordset OpenViewerRecordset(Database& db, const std::string& tableName, const std::string& orderField) {
    return db.OpenRecordset(ViewerQuery(tableName, orderField), dbOpenDynaset);
}

}  // namespace tabrook
