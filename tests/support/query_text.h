// The rows of a query read through a snapshot, as text: each value's text form followed by "|",
// one line a row. For tests that compare a table's rows before and after a statement.
#pragma once

#include <string>

#include "engine/dao/dao.h"
#include "engine/value/text_form.h"

namespace tabrook::testing {

inline std::string queryText(Database& db, const std::string& sql) {
    std::string out;
    Recordset rs = db.OpenRecordset(sql, dbOpenSnapshot);
    for (; !rs.Eof(); rs.MoveNext()) {
        for (int i = 0; i < rs.Fields().Count(); ++i)
            out += textOf(rs.Fields()[i].GetValue()) + "|";
        out += "\n";
    }
    rs.Close();
    return out;
}

}  // namespace tabrook::testing
