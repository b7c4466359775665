// The table rebuild behind Remove Field, Modify Field and Rename Table: CopyTable builds a table
// from another (one field left out or replaced), copies the rows in one transaction (CopyRows)
// and deletes the source; RebuildTable runs it twice, through "TempDest" to the final name.
// Errors outside the row copy propagate to the calling command's trap; CopyRows has its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dao/dao.h"

#include "schema/field_change.h"

namespace tabrook {

inline constexpr const char* kTempDest = "TempDest";

// plain: values copied unchanged, the field at FieldIndex left out; modify: values moved as
// their text form, the field at FieldIndex replaced by a FieldChange.
enum class RebuildMode { Plain, Modify };

// How far a rebuild got, for the caller's clean-up.
struct RebuildProgress {
    bool changed = false;         // a table was created or deleted
    bool rowsInTempDest = false;  // the source is gone and its rows are only in "TempDest"
};

// -1 when both passes completed, 0 otherwise. Refuses (3303) a table in a relationship before
// anything is created. The field is AppState.FieldIndex; `change` is read in modify mode only.
int16_t RebuildTable(const std::string& table, const std::string& finalName, RebuildMode mode,
                     bool changeInPass1, const FieldChange& change, RebuildProgress& progress);
// -1 when the rows were all copied and the source was deleted, 0 otherwise.
int16_t CopyTable(const std::string& source, const std::string& destination, RebuildMode mode,
                  bool changeOn, const FieldChange& change, RebuildProgress& progress);
// An index of the source as the copy carries it over.
struct IndexCopy {
    std::string name;
    std::vector<IndexField> fields;
    bool unique = false;
    bool primary = false;
};

// -1 when every row was copied, `indexes` were built over them and all was committed; on an
// error: the "Copy Data" box, "Transactions will be reversed!", a rollback, and 0.
int16_t CopyRows(const std::string& source, const std::string& destination, RebuildMode mode,
                 bool changeOn, const FieldChange& change,
                 const std::vector<IndexCopy>& indexes = {});

// After a rebuild that stopped with the source deleted: an information box saying where the rows
// are.
void ReportRowsInTempDest(const std::string& table, const RebuildProgress& progress);

}  // namespace tabrook
