// The rows of the write benchmark, the same for every engine: ten columns of mixed types,
// generated from the row number so that no engine pays for randomness.
#pragma once

#include <cstdint>
#include <string>

namespace tabrook::bench {

struct BenchRow {
    int32_t id;
    std::string name;   // Text(50)
    std::string city;   // Text(30)
    int16_t quantity;   // Integer
    int64_t priceScaled;  // Currency, ten-thousandths
    double ratio;       // Double
    double when;        // Date/Time
    bool active;        // Boolean
    uint8_t code;       // Byte
    std::string note;   // Text(100)
};

inline BenchRow benchRow(int64_t n) {
    static const char* const cities[] = {"Amsterdam", "Berlin", "Cairo", "Dakar", "Edinburgh", "Florence", "Geneva"};
    BenchRow row;
    row.id = static_cast<int32_t>(n + 1);
    row.name = "customer " + std::to_string(n * 7919 % 1000003);
    row.city = cities[n % 7];
    row.quantity = static_cast<int16_t>(n % 30000);
    row.priceScaled = (n % 100000) * 125;
    row.ratio = static_cast<double>(n % 1000) / 7.0;
    row.when = 36000.0 + static_cast<double>(n % 9000) + 0.25;
    row.active = n % 3 == 0;
    row.code = static_cast<uint8_t>(n % 256);
    row.note = n % 5 == 0 ? std::string() : "note for row " + std::to_string(n);
    return row;
}

}  // namespace tabrook::bench
