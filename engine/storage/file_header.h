// Page 0 of a Jet 3 file: recognising the file (Jet 3, a newer Jet version, or no database at all)
// and reading the masked fields: sort order and code page.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace tabrook {

struct FileHeader {
    uint16_t collationVersion = 1;  // page 0 at 0x38, copied into every column descriptor
    uint16_t sortOrder = 0x0409;    // LCID of the default sort order
    uint16_t codePage = 1252;       // code page of text and object names
    uint32_t databaseKey = 0;       // non-zero: encrypted pages (not supported)
};

// Recognises and decodes page 0. `fileSize` is the whole file's size; `firstBytes` holds up to
// one page from its start. Throws EngineError 3343 for a file that is not a Jet 3 database
// (saying whether it is empty, a newer Jet version, text or something else).
FileHeader readFileHeader(std::span<const uint8_t> firstBytes, uint64_t fileSize,
                          const std::string& path);

// XORs the 126 masked header bytes (0x18..0x95) in place; applying it twice restores them.
void applyHeaderMask(std::span<uint8_t> page0);

}  // namespace tabrook
