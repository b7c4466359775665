// Byte <-> Unicode tables of a single-byte code page, built per byte with iconv, and the
// decode/encode loops over them. Built tables are cached for the life of the program.
#include "engine/storage/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "engine/value/engine_error.h"

namespace tabrook {
namespace {

// Eight bytes at a time: their high bits gathered, no early exit, so the loop stays branch-free.
bool isAscii(std::string_view text) {
    const char* at = text.data();
    size_t left = text.size();
    uint64_t bits = 0;
    for (; left >= 8; at += 8, left -= 8) {
        uint64_t word;
        std::memcpy(&word, at, 8);
        bits |= word;
    }
    for (; left > 0; ++at, --left) bits |= static_cast<uint8_t>(*at);
    return (bits & 0x8080808080808080ull) == 0;
}

// Owns an iconv descriptor.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

std::string codePointName(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

int appendUtf8(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// Reads one code point at text[pos], advancing pos. Returns false for invalid UTF-8
// (truncated, overlong, surrogate or beyond U+10FFFF).
bool nextCodePoint(std::string_view text, size_t& pos, char32_t& c) {
    const auto byteAt = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byteAt(pos);
    int extra;
    char32_t min;
    if (lead < 0x80) {
        c = lead;
        ++pos;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, min = 0x80, c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, min = 0x800, c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, min = 0x10000, c = lead & 0x07;
    } else {
        return false;
    }
    if (pos + extra >= text.size()) return false;
    for (int i = 1; i <= extra; ++i) {
        const uint8_t b = byteAt(pos + i);
        if ((b & 0xC0) != 0x80) return false;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    pos += extra + 1;
    return true;
}

// The character one byte stands for; false if iconv leaves the byte undefined.
// Throws if the code page is not a single-byte one (a byte starts a longer sequence, or maps to
// more than one character).
bool convertByte(iconv_t cd, uint8_t byte, int codePage, char32_t& result) {
    char in[1] = {static_cast<char>(byte)};
    char out[32];
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    const int error = rc == static_cast<size_t>(-1) ? errno : 0;
    if (error == 0) iconv(cd, nullptr, nullptr, &outPtr, &outLeft);  // flush a held-back character
    if (error == EILSEQ) return false;
    const std::string_view produced(out, sizeof out - outLeft);
    size_t pos = 0;
    if (error != 0 || produced.empty() || !nextCodePoint(produced, pos, result) ||
        pos != produced.size())
        throw EngineError(err::NotJet3Database,
                          "code page " + std::to_string(codePage) + " is not a single-byte code page");
    return true;
}

}  // namespace

CodePage::CodePage(BuildKey, int codePage) : number_(codePage) {
    const std::string name = "CP" + std::to_string(codePage);
    Iconv cd("UTF-8", name.c_str());
    if (codePage <= 0 || !cd.ok())
        throw EngineError(err::NotJet3Database,
                          "code page " + std::to_string(codePage) + " is not supported");

    latinToByte_.fill(-1);
    bool undefined[256] = {};
    for (int b = 0; b < 256; ++b) {
        char32_t c;
        if (convertByte(cd.get(), static_cast<uint8_t>(b), codePage, c)) {
            unicode_[b] = c;
        } else {
            unicode_[b] = static_cast<char32_t>(b);  // undefined: keep the byte's value
            undefined[b] = true;
        }
        utf8_[b].length = static_cast<uint8_t>(appendUtf8(unicode_[b], utf8_[b].bytes));
    }
    // Reverse map: defined bytes first, so an undefined byte never takes a character a defined
    // byte already stands for.
    for (int pass = 0; pass < 2; ++pass) {
        for (int b = 0; b < 256; ++b) {
            if (undefined[b] != (pass == 1)) continue;
            const char32_t c = unicode_[b];
            if (c < 256) {
                if (latinToByte_[c] < 0) latinToByte_[c] = static_cast<int16_t>(b);
            } else {
                otherToByte_.try_emplace(c, static_cast<uint8_t>(b));
            }
        }
    }
    asciiIsItself_ = true;
    for (int b = 0; b < 0x80; ++b) asciiIsItself_ = asciiIsItself_ && unicode_[b] == char32_t(b);
}

const CodePage& CodePage::get(int codePage) {
    static std::mutex mutex;
    static std::map<int, CodePage> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(codePage);
    if (it == cache.end()) it = cache.try_emplace(codePage, BuildKey{}, codePage).first;
    return it->second;
}

std::string CodePage::decode(std::string_view bytes) const {
    // Plain ASCII, the common case, is its own UTF-8 in the code pages that keep it.
    if (asciiIsItself_ && isAscii(bytes)) return std::string(bytes);
    std::string out;
    out.resize(bytes.size() * 4);
    char* dst = out.data();
    for (const char ch : bytes) {
        const Piece& piece = utf8_[static_cast<uint8_t>(ch)];
        // Every piece is stored in 4 bytes; copy all 4 and advance by the real length.
        std::memcpy(dst, piece.bytes, 4);
        dst += piece.length;
    }
    out.resize(static_cast<size_t>(dst - out.data()));
    return out;
}

void CodePage::encodeAppend(std::string_view utf8, std::vector<uint8_t>& out) const {
    if (asciiIsItself_ && isAscii(utf8)) {
        out.insert(out.end(), utf8.begin(), utf8.end());
        return;
    }
    const std::string bytes = encode(utf8);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

size_t CodePage::encodedLength(std::string_view utf8) const {
    if (asciiIsItself_ && isAscii(utf8)) return utf8.size();
    return encode(utf8).size();
}

std::string CodePage::encode(std::string_view utf8) const {
    if (asciiIsItself_ && isAscii(utf8)) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t c;
        const size_t start = pos;
        if (!nextCodePoint(utf8, pos, c))
            throw EngineError(err::ConversionFailed,
                              "invalid UTF-8 text at byte " + std::to_string(start));
        int byte = -1;
        if (c < 256) {
            byte = latinToByte_[c];
        } else if (auto it = otherToByte_.find(c); it != otherToByte_.end()) {
            byte = it->second;
        }
        if (byte < 0)
            throw EngineError(err::ConversionFailed, "the character " + codePointName(c) +
                                                         " has no place in code page " +
                                                         std::to_string(number_));
        out.push_back(static_cast<char>(byte));
    }
    return out;
}

}  // namespace tabrook
