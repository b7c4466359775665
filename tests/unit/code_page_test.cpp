// CodePage: the byte <-> UTF-8 tables built from iconv, round trips, and the errors of encode/get.
#include <gtest/gtest.h>

#include <string>

#include "engine/storage/code_page.h"
#include "engine/value/engine_error.h"

using namespace tabrook;

namespace {

// Checks single-byte code pages in both directions: known characters, full round trips, the
// boundary between plain ASCII and converted text, and the refusals. The tests get their tables
// from CodePage::get, which hands out one shared object per number. Refusal tests go through
// errorOf, which turns the expected exception into a value whose number and text can be compared.
std::string allBytes() {
    std::string s;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
    return s;
}

// Other exception types pass through and fail the test by themselves. When nothing is thrown, the
// failure is recorded and an error numbered 0 is returned, so the caller's comparisons still have
// something to work on.
template <class F>
EngineError errorOf(F&& f) {
    try {
        f();
    } catch (const EngineError& e) {
        return e;
    }
    ADD_FAILURE() << "no EngineError thrown";
    return EngineError(0, "");
}

}  // namespace

TEST(CodePage, DecodesBytesOfEachCodePage) {
    struct Case {
        int codePage;
        uint8_t byte;
        const char* utf8;
    };
    // The expected side is UTF-8, so one stored byte may become several: 0x80 in 1252 is U+20AC,
    // the three bytes E2 82 AC.
    const Case cases[] = {
        {1252, 0x41, "A"},          {1252, 0x80, "\u20AC"},     {1252, 0x83, "\u0192"},
        {1252, 0x9F, "\u0178"},     {1252, 0xA0, "\u00A0"},     {1252, 0xE9, "\u00E9"},
        // bytes 1252 leaves undefined keep their value as a code point
        {1252, 0x81, "\u0081"},     {1252, 0x8D, "\u008D"},     {1252, 0x8F, "\u008F"},
        {1252, 0x90, "\u0090"},     {1252, 0x9D, "\u009D"},
        {1250, 0x8A, "\u0160"},     {1250, 0xE8, "\u010D"},     {1251, 0xC0, "\u0410"},
        {1251, 0xFF, "\u044F"},     {1253, 0xC1, "\u0391"},     {1254, 0xD0, "\u011E"},
        {1255, 0xE0, "\u05D0"},     {1256, 0xC7, "\u0627"},     {1257, 0xC0, "\u0104"},
        {1258, 0xC3, "\u0102"},     {874, 0xA1, "\u0E01"},      {437, 0x80, "\u00C7"},
        {437, 0xDB, "\u2588"},      {850, 0x9B, "\u00F8"},
    };
    for (const Case& c : cases) {
        const std::string in(1, static_cast<char>(c.byte));
        EXPECT_EQ(CodePage::get(c.codePage).decode(in), c.utf8)
            << "code page " << c.codePage << " byte " << int(c.byte);
    }
}

TEST(CodePage, EveryByteRoundTripsInEveryCodePage) {
    // Includes the zero byte, so the text must be handled by length and not as a C string. The
    // round trip also proves that no two bytes of a page decode to the same character.
    const std::string bytes = allBytes();
    for (int number : {1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 874, 437, 850}) {
        const CodePage& cp = CodePage::get(number);
        EXPECT_EQ(cp.number(), number);
        const std::string text = cp.decode(bytes);
        EXPECT_EQ(cp.encode(text), bytes) << "code page " << number;
    }
}

TEST(CodePage, DecodesAndEncodesMixedText) {
    const CodePage& cp = CodePage::get(1252);
    // A hex escape takes in all hex digits that follow it, so the spaces after \xE9 and \x80
    // matter: a letter from a to f there would become part of the escape.
    const std::string stored = "Caf\xE9 \x80 5 \x8C\x9C \x81";
    const std::string text = "Caf\u00E9 \u20AC 5 \u0152\u0153 \u0081";
    EXPECT_EQ(cp.decode(stored), text);
    EXPECT_EQ(cp.encode(text), stored);
    EXPECT_EQ(cp.decode(""), "");
    EXPECT_EQ(cp.encode(""), "");
}

// Plain ASCII takes a quick path: one byte past 0x7F anywhere, in a word or in the tail after
// the last whole word, sends the text through the tables.
TEST(CodePage, OneByteOutsideAsciiAnywhereIsConverted) {
    const CodePage& cp = CodePage::get(1252);
    // With 8-byte words, 20 bytes make two whole words and a tail of four, and the shorter lengths
    // give the other tail sizes, including none.
    for (size_t length = 1; length <= 20; ++length)
        for (size_t at = 0; at < length; ++at) {
            std::string stored(length, 'a'), text(length, 'a');
            stored[at] = '\xE9';
            // The text grows by one byte, as U+00E9 takes two in UTF-8. At length 8 the text has 9
            // bytes, yet encodedLength must answer 8.
            text.replace(at, 1, "\u00E9");
            EXPECT_EQ(cp.decode(stored), text) << length << " bytes, at " << at;
            EXPECT_EQ(cp.encode(text), stored) << length << " bytes, at " << at;
            std::vector<uint8_t> appended;
            cp.encodeAppend(text, appended);
            EXPECT_EQ(std::string(appended.begin(), appended.end()), stored);
            EXPECT_EQ(cp.encodedLength(text), length);
        }
}

TEST(CodePage, CharacterOutsideTheCodePageIsNamed) {
    struct Case {
        int codePage;
        const char* utf8;
        const char* named;
    };
    // The cases catch different shortcuts. Cutting U+0100 down to its low byte would give 0x00
    // instead of an error, and U+00E9 exists in 1252 as 0xE9 but has no place in 1251.
    const Case cases[] = {
        {1252, "ab\u0416", "U+0416"},       // Cyrillic Zhe
        {1252, "\u6F22", "U+6F22"},         // a CJK ideograph
        {1252, "x\U0001F600", "U+1F600"},   // beyond the BMP
        {1252, "\u0100", "U+0100"},         // just above Latin-1
        {1251, "\u00E9", "U+00E9"},         // Latin-1 letter missing from Cyrillic
    };
    for (const Case& c : cases) {
        const EngineError e = errorOf([&] { CodePage::get(c.codePage).encode(c.utf8); });
        EXPECT_EQ(e.number, err::ConversionFailed) << c.named;
        // The message must hold the code point in capital hex, padded to four digits as in U+00E9
        // and longer where needed, as in U+1F600.
        EXPECT_NE(e.text.find(c.named), std::string::npos) << e.text;
    }
}

TEST(CodePage, InvalidUtf8IsRefused) {
    // Several of these would yield a number if the bits were simply joined: C0 AF gives 0x2F, ED
    // A0 80 gives 0xD800 and F4 90 80 80 gives 0x110000. The decoder therefore has to check ranges
    // as well as the shape of the sequence.
    const char* cases[] = {
        "\xC3",              // truncated two-byte sequence
        "ab\xE2\x82",        // truncated three-byte sequence
        "\x80",              // stray continuation byte
        "\xC0\xAF",          // overlong '/'
        "\xE0\x80\xAF",      // overlong, three bytes
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
        "\xFF",
        "\xC3x",             // lead byte without continuation
    };
    for (const char* utf8 : cases) {
        const EngineError e = errorOf([&] { CodePage::get(1252).encode(utf8); });
        EXPECT_EQ(e.number, err::ConversionFailed) << utf8;
    }
}

TEST(CodePage, UnknownOrMultiByteCodePageIsRefused) {
    // 932 is a real code page, but it uses two bytes for many characters, which a table of 256
    // entries cannot express. It gets the same error number as the numbers that name no code page.
    for (int number : {12345, 0, -1, 932}) {
        const EngineError e = errorOf([&] { CodePage::get(number); });
        EXPECT_EQ(e.number, err::NotJet3Database) << number;
        EXPECT_NE(e.text.find(std::to_string(number)), std::string::npos) << e.text;
    }
}

TEST(CodePage, IsBuiltOncePerNumber) {
    // Compares addresses, not contents: get must return a reference to the same object on repeated
    // calls, and a different object for another number.
    EXPECT_EQ(&CodePage::get(1252), &CodePage::get(1252));
    EXPECT_NE(&CodePage::get(1252), &CodePage::get(1250));
}
