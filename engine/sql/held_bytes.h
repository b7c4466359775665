// Roughly the memory values and rows hold, for the budgets of sorts, hashes and held rows: a
// value's own size, plus the text past the string's inline buffer and the bytes of a binary value.
#pragma once

#include <cstddef>

#include "engine/sql/result_set.h"

namespace tabrook::sql {

// The bytes a value owns outside itself.
inline size_t ownedBytes(const Value& v) {
    if (v.kind() == Value::Kind::Text && v.asText().size() > 15) return v.asText().size();
    if (v.kind() == Value::Kind::Binary) return v.asBinary().size();
    return 0;
}

// A row of values: the vector, its values and what they own.
inline size_t rowBytes(const Row& row) {
    size_t n = sizeof(Row) + row.size() * sizeof(Value);
    for (const Value& v : row) n += ownedBytes(v);
    return n;
}

}  // namespace tabrook::sql
