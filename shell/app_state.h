// AppState: the one program-wide record of the open database, the selected table and field,
// the hand-over slots FormArgs and the printing metrics. A database is open exactly when
// DbTitle is not empty; Db stays set to the closed object after Close Database.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/dao/dao.h"

namespace tabrook {

struct AppStateRecord {
    int16_t MsgAnswer = 0;
    std::string MsgText;
    // Slot 0 a mode word ("NEWTABLE", "NEWFIELD", "P", "L"), slot 1 its argument; "" when idle.
    std::array<std::string, 2> FormArgs{};
    int16_t LeftMargin = 0;
    Currency TopMargin{};
    int16_t LineHeight = 0;
    int16_t CharWidth = 0;
    int16_t PageWidth = 0;
    Currency PrintLine{};
    std::optional<Database> Db;
    std::optional<Workspace> Ws;
    std::string DbPath;
    std::string DbTitle;
    std::string TableName;
    int16_t FieldIndex = 0;
};

extern AppStateRecord AppState;

}  // namespace tabrook
