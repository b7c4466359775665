// The rows of a SELECT for SELECT INTO and INSERT ... SELECT: bound first (its errors and its
// columns known before anything is written), then handed on one row at a time, so that memory
// does not grow with the rows except where sorting, grouping or reading the rows before a change
// needs them all (and then they go to the spilling row store).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/sql/ast.h"
#include "engine/sql/binder.h"
#include "engine/sql/plan.h"
#include "engine/sql/result_set.h"
#include "engine/storage/jet_file.h"

namespace tabrook::sql {

class SelectRows {
  public:
    // Binds `select` (a crosstab is run here: its columns come from its rows).
    SelectRows(JetFile& jet, const SelectStmt& select, const std::vector<Parameter>& declared,
               const ParameterValues& parameters);
    ~SelectRows();

    const std::vector<ResultColumn>& columns() const;
    // Whether the query reads the table whose definition is on `tdefPage`: in FROM, a join, a
    // derived table, a sub-query or a UNION member.
    bool reads(uint32_t tdefPage) const;
    // Hands every row to `sink` in the query's order. With `readAllFirst`, every row is read
    // before the first is handed on, so that `sink` may change the tables the query reads.
    void forEach(const std::function<void(Row&)>& sink, bool readAllFirst);

  private:
    JetFile& jet_;
    Binder binder_;
    std::shared_ptr<QueryPlan> plan_;
    std::optional<ResultSet> crosstab_;
};

}  // namespace tabrook::sql
