// Pieces of the keys that hash joins, IN lookups and grouping make so that values `=` finds equal
// get equal keys: a number's bits with -0 and 0 alike and every NaN alike, a 64-bit mixer, and a
// whole value's key.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/value/value.h"

namespace tabrook::sql {

inline uint64_t equalNumberBits(double number) {
    if (number == 0) number = 0;
    if (std::isnan(number)) number = std::numeric_limits<double>::quiet_NaN();
    uint64_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    return bits;
}

inline uint64_t mixBits(uint64_t bits) {
    bits ^= bits >> 33;
    bits *= 0xFF51AFD7ED558CCDull;
    bits ^= bits >> 33;
    bits *= 0xC4CEB9FE1A85EC53ull;
    return bits ^ (bits >> 33);
}

// A 64-bit key of a value that is not Null, shared by every value it compares equal with:
// numbers of every kind by their value as a double, text by a hash of its sort key (case and
// width as comparison folds them), binary and GUID by a hash of their bytes.
uint64_t equalityKey(const Value& v);

}  // namespace tabrook::sql
