// Little-endian field access on page and row bytes, and the page size of Jet 3 files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tabrook {

// Assembles numbers from single bytes with shifts, so the result depends neither on the host's
// byte order nor on alignment. The signed and floating-point readers build on the unsigned ones.
// No length is passed, so the caller must make sure that enough bytes follow the pointer.
constexpr size_t kPageSize = 2048;

inline uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t readU24(const uint8_t* p) { return p[0] | (p[1] << 8) | (uint32_t(p[2]) << 16); }
inline uint32_t readU32(const uint8_t* p) {
    // The casts keep the high bytes unsigned; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return p[0] | (p[1] << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void writeU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void writeU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline int16_t readI16(const uint8_t* p) { return static_cast<int16_t>(readU16(p)); }
inline int32_t readI32(const uint8_t* p) { return static_cast<int32_t>(readU32(p)); }
inline int64_t readI64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return static_cast<int64_t>(v);
}
inline double readF64(const uint8_t* p) {
    double d;
    uint64_t bits = static_cast<uint64_t>(readI64(p));
    // Copies the bit pattern; a cast would convert the integer's value instead.
    std::memcpy(&d, &bits, 8);
    return d;
}
inline float readF32(const uint8_t* p) {
    float f;
    uint32_t bits = readU32(p);
    std::memcpy(&f, &bits, 4);
    return f;
}

// A data pointer: (page << 8) | row.
struct RowId {
    uint32_t page = 0;
    uint8_t row = 0;
    static RowId fromPointer(uint32_t pointer) { return {pointer >> 8, uint8_t(pointer & 0xFF)}; }
    // Page 5, row 3 gives 0x503. Only the low 24 bits of the page survive the shift.
    uint32_t pointer() const { return (page << 8) | row; }
    bool operator==(const RowId&) const = default;
    // Compares the page first, then the row, following the order of the fields.
    auto operator<=>(const RowId&) const = default;
};

}  // namespace tabrook
