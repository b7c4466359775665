// Pieces of the keys that hash joins and IN lookups make so that values `=` finds equal get
// equal keys: a number's bits with -0 and 0 alike and every NaN alike, and a 64-bit mixer.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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

}  // namespace tabrook::sql
