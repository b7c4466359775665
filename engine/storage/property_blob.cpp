// PropertyBlob: parsing and writing the chunks of a "KKD\0" property blob.
#include "engine/storage/property_blob.h"

#include <algorithm>

#include "engine/storage/damage.h"

namespace tabrook {
namespace {

// Splits a property blob into chunks, turns the chunks back into bytes, and looks up or sets
// Boolean properties of columns in between. Parsing walks the chunks by their stored lengths; a
// chunk whose type or layout is not recognised keeps its body as raw bytes, and writing emits the
// chunks in the order they were read, so an unchanged blob comes out byte for byte the same.
// Properties hold no names of their own, only an index into the name pool, so setting one settles
// the pool index first and then the column's block.
constexpr uint8_t kMagic[4] = {'K', 'K', 'D', 0};
constexpr size_t kChunkHeader = 6;     // u32 length (all of the chunk), u16 type
constexpr size_t kPropertyHeader = 8;  // u16 length, u8 flags, u8 type, u16 name, u16 value length

// Low byte first: 34 12 reads as 0x1234. There is no bounds check here, so callers first make sure
// the bytes are there.
uint16_t u16At(std::span<const uint8_t> b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}
// The upper half is widened before the shift, as shifting a promoted int by 16 could overflow its
// sign bit.
uint32_t u32At(std::span<const uint8_t> b, size_t at) {
    return u16At(b, at) | uint32_t(u16At(b, at + 2)) << 16;
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Only A to Z are folded; other bytes, such as accented letters in the file's code page, must
// match exactly. Names of different lengths never match.
bool sameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The pool: u16 length + name, to the chunk's end. False when the bytes do not divide so.
bool parseNames(std::span<const uint8_t> body, PropertyChunk& chunk) {
    // An empty body is a valid, empty pool. The bytes 02 00 41 42 give one name, "AB", and end
    // exactly at the body's end.
    for (size_t at = 0; at < body.size();) {
        if (body.size() - at < 2) return false;
        const size_t length = u16At(body, at);
        if (body.size() - at - 2 < length) return false;
        chunk.names.emplace_back(reinterpret_cast<const char*>(body.data() + at + 2), length);
        at += 2 + length;
    }
    return true;
}

// A block: u32 name record length (6 + name), u16 name length, name, then the properties.
bool parseBlock(std::span<const uint8_t> body, PropertyChunk& chunk) {
    if (body.size() < 6) return false;
    const size_t record = u32At(body, 0), length = u16At(body, 4);
    // The record length repeats what the name length already says: 8 for a two-letter name. Only
    // the name is kept and both lengths are computed from it on writing, so a block where they
    // disagree has to stay raw.
    if (record != 6 + length || record > body.size()) return false;
    chunk.blockName.assign(reinterpret_cast<const char*>(body.data() + 6), length);
    for (size_t at = record; at < body.size();) {
        if (body.size() - at < kPropertyHeader) return false;
        const size_t size = u16At(body, at), valueLength = u16At(body, at + 6);
        // The same holds for a property: a one-byte value must give a size of 9. The check also
        // means each turn moves at least 8 bytes on.
        if (size != kPropertyHeader + valueLength || body.size() - at < size) return false;
        Property p;
        p.flags = body[at + 2];
        p.type = body[at + 3];
        p.nameIndex = u16At(body, at + 4);
        p.value.assign(body.begin() + at + kPropertyHeader, body.begin() + at + size);
        chunk.properties.push_back(std::move(p));
        at += size;
    }
    return true;
}

// Gives the chunk without its header, which bytes() adds. A parsed chunk is built from its fields,
// so a change to `raw` there would have no effect.
std::vector<uint8_t> chunkBody(const PropertyChunk& chunk) {
    if (!chunk.parsed) return chunk.raw;
    std::vector<uint8_t> out;
    if (chunk.type == propertychunk::Names) {
        for (const std::string& name : chunk.names) {
            put16(out, uint32_t(name.size()));
            out.insert(out.end(), name.begin(), name.end());
        }
        return out;
    }
    put32(out, uint32_t(6 + chunk.blockName.size()));
    put16(out, uint32_t(chunk.blockName.size()));
    out.insert(out.end(), chunk.blockName.begin(), chunk.blockName.end());
    for (const Property& p : chunk.properties) {
        put16(out, uint32_t(kPropertyHeader + p.value.size()));
        out.push_back(p.flags);
        out.push_back(p.type);
        put16(out, p.nameIndex);
        put16(out, uint32_t(p.value.size()));
        out.insert(out.end(), p.value.begin(), p.value.end());
    }
    return out;
}

}  // namespace

// Only a wrong start or a broken chunk frame is raised as damage, since the next chunk could not
// be located then; a body that does not parse is merely kept raw.
PropertyBlob PropertyBlob::parse(std::span<const uint8_t> bytes) {
    const DamageSite site{"MSysObjects", -1};
    if (bytes.size() < 4 || !std::equal(kMagic, kMagic + 4, bytes.begin()))
        raiseDamage(site, "a property blob does not start with KKD");
    PropertyBlob blob;
    for (size_t at = 4; at < bytes.size();) {
        if (bytes.size() - at < kChunkHeader)
            raiseDamage(site, "a property blob ends inside a chunk header");
        const size_t length = u32At(bytes, at);
        // The length counts the header, so anything below 6 would wrap the body size below zero.
        if (length < kChunkHeader || length > bytes.size() - at)
            raiseDamage(site, "a property chunk's length runs past the blob");
        PropertyChunk chunk;
        chunk.type = u16At(bytes, at + 4);
        const auto body = bytes.subspan(at + kChunkHeader, length - kChunkHeader);
        if (chunk.type == propertychunk::Names)
            chunk.parsed = parseNames(body, chunk);
        else if (chunk.type == propertychunk::Object || chunk.type == propertychunk::Column)
            chunk.parsed = parseBlock(body, chunk);
        if (!chunk.parsed) {
            // A failed parse may have left some names or properties behind, so the chunk starts
            // afresh and holds nothing but its type and raw bytes.
            chunk = PropertyChunk{};
            chunk.type = u16At(bytes, at + 4);
            chunk.raw.assign(body.begin(), body.end());
        }
        blob.chunks_.push_back(std::move(chunk));
        at += length;
    }
    return blob;
}

// Written out this is 22 bytes: 4 of magic, a bare 6-byte header for the pool, and a header plus 6
// bytes of empty name record for the object.
PropertyBlob PropertyBlob::empty() {
    PropertyBlob blob;
    PropertyChunk names, object;
    names.type = propertychunk::Names;
    names.parsed = true;
    object.type = propertychunk::Object;
    object.parsed = true;
    blob.chunks_ = {names, object};
    return blob;
}

std::vector<uint8_t> PropertyBlob::bytes() const {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    for (const PropertyChunk& chunk : chunks_) {
        const std::vector<uint8_t> body = chunkBody(chunk);
        put32(out, uint32_t(kChunkHeader + body.size()));
        put16(out, chunk.type);
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

// The first Names chunk decides: if it did not parse, the result is null.
PropertyChunk* PropertyBlob::pool() {
    for (PropertyChunk& chunk : chunks_)
        if (chunk.type == propertychunk::Names) return chunk.parsed ? &chunk : nullptr;
    return nullptr;
}

// The pointer leads into chunks_ and is good only until a chunk is added.
const PropertyChunk* PropertyBlob::block(const std::string& column) const {
    for (const PropertyChunk& chunk : chunks_)
        if (chunk.parsed && chunk.type == propertychunk::Column &&
            sameName(chunk.blockName, column))
            return &chunk;
    return nullptr;
}

std::optional<bool> PropertyBlob::columnBoolean(const std::string& column,
                                                const std::string& name) const {
    const PropertyChunk* names = nullptr;
    for (const PropertyChunk& chunk : chunks_)
        if (chunk.type == propertychunk::Names && chunk.parsed) names = &chunk;
    const PropertyChunk* found = block(column);
    if (!names || !found) return std::nullopt;
    // An index past the pool, another type or an empty value makes a property count as absent;
    // otherwise any non-zero first byte means true.
    for (const Property& p : found->properties)
        if (p.nameIndex < names->names.size() && sameName(names->names[p.nameIndex], name) &&
            p.type == propertytype::Boolean && !p.value.empty())
            return p.value[0] != 0;
    return std::nullopt;
}

uint16_t PropertyBlob::nameIndex(const std::string& name) {
    PropertyChunk* names = pool();
    if (!names) raiseDamage({"MSysObjects", -1}, "a property blob has no readable name pool");
    for (size_t i = 0; i < names->names.size(); ++i)
        if (sameName(names->names[i], name)) return uint16_t(i);
    // New names go at the end because properties refer to names by position; inserting elsewhere
    // would rename existing properties.
    names->names.push_back(name);
    return uint16_t(names->names.size() - 1);
}

void PropertyBlob::setColumnBoolean(const std::string& column, const std::string& name,
                                    bool value) {
    // Done first, so a blob without a readable pool raises before any block is touched.
    const uint16_t index = nameIndex(name);
    auto* found = const_cast<PropertyChunk*>(block(column));
    if (!found) {
        PropertyChunk chunk;
        chunk.type = propertychunk::Column;
        chunk.parsed = true;
        chunk.blockName = column;
        chunks_.push_back(std::move(chunk));
        // Taken after the push, which may have moved the chunks.
        found = &chunks_.back();
    }
    for (Property& p : found->properties)
        if (p.nameIndex == index) {
            // The flags stay as they were; type and value are replaced, whatever type the property
            // had.
            p.type = propertytype::Boolean;
            p.value = {uint8_t(value ? 1 : 0)};
            return;
        }
    found->properties.push_back({1, propertytype::Boolean, index, {uint8_t(value ? 1 : 0)}});
}

}  // namespace tabrook
