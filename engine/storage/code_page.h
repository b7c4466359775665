// The single-byte code page of a database file: stored bytes <-> UTF-8.
// Tables are built once per code page from the C library's iconv; bytes the code page leaves
// undefined map to U+00xx of the same value, so every byte string round-trips.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tabrook {

class CodePage {
public:
    // The code page with this number (1252, 1250, 874, 437, ...), built on first use and kept.
    // Throws EngineError(err::NotJet3Database) when iconv does not know it as a single-byte code page.
    static const CodePage& get(int codePage);

    int number() const { return number_; }

    // Stored bytes -> UTF-8. Never fails.
    std::string decode(std::string_view bytes) const;

    // UTF-8 -> stored bytes. Throws EngineError(err::ConversionFailed) for invalid UTF-8 or for a
    // character the code page cannot hold (named as U+XXXX).
    std::string encode(std::string_view utf8) const;
    // The same, appended to `out` (no other allocation when the text is plain ASCII).
    void encodeAppend(std::string_view utf8, std::vector<uint8_t>& out) const;
    // The length of the stored bytes of `utf8` (same errors as encode).
    size_t encodedLength(std::string_view utf8) const;

    // The character byte b stands for, as a code point.
    char32_t toUnicode(uint8_t b) const { return unicode_[b]; }

private:
    struct BuildKey {
        explicit BuildKey() = default;
    };

public:
    CodePage(BuildKey, int codePage);  // callable only through get()

private:
    struct Piece {
        char bytes[4];
        uint8_t length;
    };

    int number_;
    bool asciiIsItself_ = false;  // bytes 00..7F stand for U+0000..U+007F
    std::array<char32_t, 256> unicode_{};
    std::array<Piece, 256> utf8_{};
    std::array<int16_t, 256> latinToByte_{};   // code points below 256 -> byte, -1 if none
    std::unordered_map<char32_t, uint8_t> otherToByte_;
};

}  // namespace tabrook
