// The SQL engine's entry points for the object API and the command line: parse a statement, run
// a SELECT to its rows (with the row ids behind them, for dynasets), run INSERT, UPDATE and
// DELETE, and describe the plan of a SELECT.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sql/ast.h"
#include "engine/sql/binder.h"
#include "engine/sql/result_set.h"
#include "engine/sql/row_store.h"
#include "engine/storage/jet_file.h"

namespace tabrook::sql {

Statement parse(std::string_view sql);

struct SelectRun {
    ResultSet result;
    // When the query reads one stored table and selects only its columns (no grouping, DISTINCT
    // or UNION): that table and the row id of each result row, so the rows can be edited.
    std::optional<uint32_t> tdefPage;
    std::string table;
    std::vector<RowId> rowIds;
};

// Runs a SELECT statement (without INTO). With `wantEditable`, a query that can be edited gives
// only its row ids (result.rows then hold no values). At most `maxRows` rows are given. With
// `into`, the rows of a query that is not edited go there instead of result.rows.
SelectRun runSelect(JetFile& jet, const Statement& statement, bool wantEditable,
                    const ParameterValues& parameters = {}, size_t maxRows = SIZE_MAX,
                    RowStore* into = nullptr);

// INSERT, UPDATE or DELETE as one atomic change; returns the rows affected.
int64_t runDataChange(JetFile& jet, const Statement& statement,
                      const ParameterValues& parameters = {});

// The chosen plan of a SELECT, one line a step.
std::string explainSelect(JetFile& jet, const Statement& statement,
                          const ParameterValues& parameters = {});

}  // namespace tabrook::sql
