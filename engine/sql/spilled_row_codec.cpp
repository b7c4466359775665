// The byte form of held query rows: lengths and counts as base-128 varints, fixed-size numbers
// copied as they lie in memory (the file never leaves this process).
#include "engine/sql/spilled_row_codec.h"

#include <cstring>

#include "engine/value/engine_error.h"

namespace tabrook::sql {
namespace {

// The same number the sorter throws when its temporary file fails, so callers meet one error code
// for both.
constexpr int kTempFileFailed = 3183;

[[noreturn]] void badBytes() {
    throw EngineError(kTempFileFailed, "the temporary file of a query's rows reads back damaged");
}

// Seven bits go into each byte, lowest first, and the top bit says that more follow. 300 becomes
// 0xAC 0x02: its low seven bits 0x2C with the flag, then 300 >> 7 = 2. Zero still takes one byte.
void putVarint(uint64_t v, std::vector<uint8_t>& out) {
    while (v >= 0x80) {
        out.push_back(uint8_t(v) | 0x80);
        v >>= 7;
    }
    out.push_back(uint8_t(v));
}

// Shifts run from 0 to 63, so at most ten bytes are read, enough for any 64-bit value. Input that
// ends early, or a tenth byte that still has its flag set, counts as damage.
uint64_t getVarint(const uint8_t*& at, const uint8_t* end) {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at == end) badBytes();
        const uint8_t b = *at++;
        v |= uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80)) return v;
    }
    badBytes();
}

// T must be a plain fixed-size type, and readRowBytes must name the same type for the same kind.
template <typename T>
void putPod(const T& v, std::vector<uint8_t>& out) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof v);
}

// The bytes are copied out because a value may start at any offset, not only at one aligned for T.
template <typename T>
T getPod(const uint8_t*& at, const uint8_t* end) {
    if (size_t(end - at) < sizeof(T)) badBytes();
    T v;
    std::memcpy(&v, at, sizeof v);
    at += sizeof v;
    return v;
}

// Steps over n bytes and returns where they start, still inside the caller's buffer, so the result
// lives only as long as that buffer. The length is compared with what is left before the pointer
// moves, so a huge n throws.
const uint8_t* take(const uint8_t*& at, const uint8_t* end, uint64_t n) {
    if (uint64_t(end - at) < n) badBytes();
    const uint8_t* start = at;
    at += n;
    return start;
}

}  // namespace

// Writes the number of values, then for each a kind byte and its content. The bytes are added
// after whatever out already holds, so a caller that reuses the vector clears it first.
void appendRowBytes(const Row& row, std::vector<uint8_t>& out) {
    putVarint(row.size(), out);
    for (const Value& v : row) {
        out.push_back(uint8_t(v.kind()));
        switch (v.kind()) {
            // The kind byte alone says it all.
            case Value::Kind::Null:
                break;
            case Value::Kind::Boolean:
                out.push_back(uint8_t(v.asBoolean()));
                break;
            case Value::Kind::Byte:
                out.push_back(v.asByte());
                break;
            case Value::Kind::Integer:
                putPod(v.asInteger(), out);
                break;
            case Value::Kind::Long:
                putPod(v.asLong(), out);
                break;
            // The scaled integer is stored, not a double, so the amount comes back exactly.
            case Value::Kind::Currency:
                putPod(v.asCurrency().scaled, out);
                break;
            case Value::Kind::Single:
                putPod(v.asSingle(), out);
                break;
            case Value::Kind::Double:
                putPod(v.asDouble(), out);
                break;
            case Value::Kind::Date:
                putPod(v.asDate().days, out);
                break;
            // The length goes first, so text may hold zero bytes and needs no terminator.
            case Value::Kind::Text: {
                const std::string& text = v.asText();
                putVarint(text.size(), out);
                out.insert(out.end(), text.begin(), text.end());
                break;
            }
            case Value::Kind::Binary: {
                const std::vector<uint8_t>& bytes = v.asBinary();
                putVarint(bytes.size(), out);
                out.insert(out.end(), bytes.begin(), bytes.end());
                break;
            }
            // A GUID has a fixed size, so no length is written.
            case Value::Kind::Guid: {
                const Guid g = v.asGuid();
                out.insert(out.end(), g.bytes.begin(), g.bytes.end());
                break;
            }
        }
    }
}

// The mirror of appendRowBytes: each case must take exactly the bytes written for its kind, or
// every later value is read from the wrong place. On return, at stands just after the row.
Row readRowBytes(const uint8_t*& at, const uint8_t* end) {
    const uint64_t n = getVarint(at, end);
    if (n > uint64_t(end - at)) badBytes();  // every value takes a byte at least
    Row row;
    // The check above bounds n by the bytes left, so a damaged count, say a million with 20 bytes
    // remaining, throws before memory is reserved for it.
    row.reserve(n);
    for (uint64_t i = 0; i < n; ++i) {
        const uint8_t kind = getPod<uint8_t>(at, end);
        switch (static_cast<Value::Kind>(kind)) {
            case Value::Kind::Null:
                row.emplace_back();
                break;
            case Value::Kind::Boolean:
                row.push_back(Value::boolean(getPod<uint8_t>(at, end) != 0));
                break;
            case Value::Kind::Byte:
                row.push_back(Value::byte(getPod<uint8_t>(at, end)));
                break;
            case Value::Kind::Integer:
                row.push_back(Value::integer(getPod<int16_t>(at, end)));
                break;
            case Value::Kind::Long:
                row.push_back(Value::longInt(getPod<int32_t>(at, end)));
                break;
            case Value::Kind::Currency:
                row.push_back(Value::currency(Currency{getPod<int64_t>(at, end)}));
                break;
            case Value::Kind::Single:
                row.push_back(Value::single(getPod<float>(at, end)));
                break;
            case Value::Kind::Double:
                row.push_back(Value::dbl(getPod<double>(at, end)));
                break;
            case Value::Kind::Date:
                row.push_back(Value::date(DateTime{getPod<double>(at, end)}));
                break;
            case Value::Kind::Text: {
                const uint64_t length = getVarint(at, end);
                // take checks the length against the remaining bytes before the string is built,
                // so a damaged length cannot cause a large allocation.
                const auto* p = take(at, end, length);
                row.push_back(Value::text(std::string(reinterpret_cast<const char*>(p), length)));
                break;
            }
            case Value::Kind::Binary: {
                const uint64_t length = getVarint(at, end);
                const auto* p = take(at, end, length);
                row.push_back(Value::binary(std::vector<uint8_t>(p, p + length)));
                break;
            }
            case Value::Kind::Guid: {
                Guid g;
                std::memcpy(g.bytes.data(), take(at, end, g.bytes.size()), g.bytes.size());
                row.push_back(Value::guid(g));
                break;
            }
            // A kind byte that matches no case means damage; its content has no known size, so
            // reading cannot go on past it.
            default:
                badBytes();
        }
    }
    return row;
}

}  // namespace tabrook::sql
