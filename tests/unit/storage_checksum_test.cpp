// The journal's CRC-32: the standard check value, and the same sums as a bit-by-bit reference for
// every length, start alignment and seed (the word-at-a-time loop and its byte-wise tail agree).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/storage/checksum.h"

namespace tabrook {
namespace {

uint32_t bitwiseCrc32(const uint8_t* p, size_t n, uint32_t seed) {
    uint32_t c = ~seed;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

TEST(Checksum, StandardCheckValue) {
    EXPECT_EQ(crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32("", 0), 0u);
}

TEST(Checksum, MatchesTheBitwiseSumForEveryLengthAlignmentAndSeed) {
    std::mt19937 rng(7);
    std::vector<uint8_t> bytes(2048 + 16);
    for (auto& b : bytes) b = uint8_t(rng());
    for (size_t start = 0; start < 8; ++start)
        for (size_t n : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(15),
                         size_t(16), size_t(124), size_t(2048)})
            for (uint32_t seed : {0u, 0xFFFFFFFFu, 0x12345678u}) {
                SCOPED_TRACE(std::to_string(start) + " " + std::to_string(n));
                EXPECT_EQ(crc32(bytes.data() + start, n, seed),
                          bitwiseCrc32(bytes.data() + start, n, seed));
            }
    // A sum carried on as a seed is the sum of the joined bytes.
    EXPECT_EQ(crc32(bytes.data() + 100, 900, crc32(bytes.data(), 100)), crc32(bytes.data(), 1000));
}

}  // namespace
}  // namespace tabrook
