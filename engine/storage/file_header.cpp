// Page 0 recognition and the RC4 mask over its bytes 0x18..0x95.
#include "engine/storage/file_header.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/storage/bytes.h"
#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

// Decides from the first bytes of a file whether it is a usable Jet 3 database, and reads its
// header fields. Identification uses the plain bytes below 0x18; the fields lie in the masked
// range, so readFileHeader() unmasks a copy of the page before reading them. Each rejection goes
// through notJet3(), which throws, so every later step can rely on the earlier tests. The mask is
// a fixed RC4 keystream applied by XOR, so the same call masks and unmasks.
constexpr size_t kMaskStart = 0x18;
constexpr size_t kMaskLength = 126;
constexpr char kMagic[] = "Standard Jet DB";  // 15 characters and a 0 at offset 4

std::array<uint8_t, kMaskLength> headerKeystream() {
    const uint8_t key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    std::array<uint8_t, 256> s{};
    for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
    // RC4 key scheduling: the 4 key bytes repeat over all 256 swaps. The loop after it generates
    // the output bytes.
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    std::array<uint8_t, kMaskLength> out{};
    for (size_t n = 0, i = 0, j = 0; n < kMaskLength; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        out[n] = s[(s[i] + s[j]) & 0xFF];
    }
    return out;
}

bool looksLikeText(std::span<const uint8_t> bytes) {
    size_t n = std::min<size_t>(bytes.size(), 512);
    for (size_t i = 0; i < n; ++i) {
        uint8_t c = bytes[i];
        // Bytes from 0x80 up pass, so text in non-ASCII encodings counts, while a single zero byte
        // rules text out.
        if (c < 0x09 || (c > 0x0D && c < 0x20 && c != 0x1B)) return false;
    }
    return n > 0;
}

// True when the bytes, fewer than the 0x18 that identify a Jet 3 file, begin them: a file cut short.
bool isHeaderStart(std::span<const uint8_t> bytes) {
    uint8_t start[0x18] = {0, 1, 0, 0};  // page type, magic, version 0
    // Copies 16 bytes to include the terminating 0 after the 15 characters.
    std::memcpy(start + 4, kMagic, 16);
    return bytes.size() < sizeof start && std::memcmp(bytes.data(), start, bytes.size()) == 0;
}

[[noreturn]] void notJet3(const std::string& path, const std::string& why) {
    throw EngineError(err::NotJet3Database, "\"" + path + "\" is not a Jet 3 database: " + why);
}

}  // namespace

void applyHeaderMask(std::span<uint8_t> page0) {
    // The key is constant, so the keystream is computed once and reused by later calls.
    static const auto keystream = headerKeystream();
    for (size_t i = 0; i < kMaskLength && kMaskStart + i < page0.size(); ++i)
        page0[kMaskStart + i] ^= keystream[i];
}

FileHeader readFileHeader(std::span<const uint8_t> firstBytes, uint64_t fileSize,
                          const std::string& path) {
    if (fileSize == 0) notJet3(path, "the file is empty");
    const bool magicOk = firstBytes.size() >= 0x18 && firstBytes[0] == 0 && firstBytes[1] == 1 &&
                         std::memcmp(firstBytes.data() + 4, kMagic, 16) == 0;
    // Must come before the general rejections: a 10-byte file holding a correct header start
    // contains zero bytes and would otherwise be reported as not a database file.
    if (!magicOk && firstBytes.size() < 0x18 && isHeaderStart(firstBytes))
        notJet3(path, "the file is too short (" + std::to_string(fileSize) + " bytes)");
    if (!magicOk) {
        if (firstBytes.size() >= 0x14 && std::memcmp(firstBytes.data() + 4, "Standard ACE DB", 15) == 0)
            notJet3(path, "it is a database of a later engine generation");
        if (looksLikeText(firstBytes)) notJet3(path, "it is a text file");
        notJet3(path, "it is not a database file");
    }
    // Readable without unmasking, since 0x14 to 0x17 lie just before the mask; magicOk already
    // guarantees these bytes exist.
    const uint32_t version = readU32(firstBytes.data() + 0x14);
    if (version == 1) notJet3(path, "it is a Jet 4 database");
    if (version != 0) notJet3(path, "unknown database version " + std::to_string(version));
    // At least two pages, 4096 bytes, are required, and the caller must supply the whole first
    // page for the copy below.
    if (fileSize < 2 * kPageSize || firstBytes.size() < kPageSize)
        notJet3(path, "the file is too short (" + std::to_string(fileSize) + " bytes)");

    std::vector<uint8_t> page(firstBytes.begin(), firstBytes.begin() + kPageSize);
    applyHeaderMask(page);
    FileHeader header;
    header.collationVersion = readU16(page.data() + 0x38);
    header.sortOrder = readU16(page.data() + 0x3A);
    header.codePage = readU16(page.data() + 0x3C);
    header.databaseKey = readU32(page.data() + 0x3E);
    if (header.databaseKey != 0) notJet3(path, "its pages are encrypted, which is not supported");
    // A stored code page of 0 is replaced, so callers receive a nonzero value.
    if (header.codePage == 0) header.codePage = 1252;
    return header;
}

}  // namespace tabrook
