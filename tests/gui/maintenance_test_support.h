// Helpers of the maintenance and console tests: a database's user rows as sorted text lines (what
// must survive a repair or compaction), and opening a file into AppState as Open Database does.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/dao/dao.h"
#include "engine/value/text_form.h"
#include "shell/app_state.h"

namespace tabrook::testing {

// "table|value|value..." for every row of every user table, sorted; then each table's field list.
inline std::vector<std::string> userRowsOf(Database db) {
    std::vector<std::string> lines;
    const TableDefs defs = db.TableDefs();
    for (int i = 0; i < defs.Count(); ++i) {
        const TableDef def = defs[i];
        if (def.IsSystem()) continue;
        std::string fields = "fields of " + def.Name() + ":";
        for (int f = 0; f < def.Fields().Count(); ++f)
            fields += " " + def.Fields()[f].Name() + "/" + std::to_string(def.Fields()[f].Type());
        lines.push_back(fields);
        Recordset rs = db.OpenRecordset(def.Name(), dbOpenTable);
        for (; !rs.Eof(); rs.MoveNext()) {
            std::string line = def.Name();
            for (int f = 0; f < rs.Fields().Count(); ++f)
                line += "|" + textOf(rs.Fields()[f].GetValue());
            lines.push_back(line);
        }
        rs.Close();
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

inline std::vector<std::string> userRowsOf(const std::string& path) {
    Database db = DBEngine::instance().OpenDatabase(path, true, true);
    std::vector<std::string> lines = userRowsOf(db);
    db.Close();
    return lines;
}

// Opens `path` into AppState as Open Database leaves it (without the main window's lists).
inline void openIntoAppState(const std::string& path) {
    AppState.Ws = DBEngine::instance().Workspaces(0);
    AppState.Db = AppState.Ws->OpenDatabase(path, true, false);
    AppState.DbPath = path;
    AppState.DbTitle = path.substr(path.find_last_of('/') + 1);
}

// Whether AppState.Db can still be used.
inline bool databaseIsOpen() {
    try {
        AppState.Db->TableDefs().Count();
        return true;
    } catch (const EngineError&) {
        return false;
    }
}

}  // namespace tabrook::testing
