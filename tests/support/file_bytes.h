// Whole-file byte access for tests that build damaged or odd inputs from copies of the sample
// files: read a file, write it back, patch little-endian fields at a file offset.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace tabrook::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

inline void putU16(Bytes& bytes, size_t offset, uint16_t value) {
    bytes.at(offset) = uint8_t(value);
    bytes.at(offset + 1) = uint8_t(value >> 8);
}

inline void putU32(Bytes& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = uint8_t(value >> (8 * i));
}

inline uint32_t getU32(const Bytes& bytes, size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes.at(offset + i);
    return v;
}

// The offset of the only occurrence of `pattern` in [from, to); throws when there is none or several.
inline size_t findUnique(const Bytes& bytes, const Bytes& pattern, size_t from, size_t to) {
    size_t found = std::string::npos;
    for (size_t i = from; i + pattern.size() <= to && i + pattern.size() <= bytes.size(); ++i) {
        if (!std::equal(pattern.begin(), pattern.end(), bytes.begin() + i)) continue;
        if (found != std::string::npos) throw std::runtime_error("the byte pattern occurs more than once");
        found = i;
    }
    if (found == std::string::npos) throw std::runtime_error("the byte pattern does not occur");
    return found;
}

}  // namespace tabrook::testing
