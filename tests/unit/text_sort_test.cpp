// The "General" text sort order: keys against keys stored by the original engine, and the order
// and equality they give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/storage/code_page.h"
#include "engine/storage/text_sort.h"

using namespace tabrook;

namespace {

// The sort functions work on bytes as stored in code page 1252, so each UTF-8 literal goes through
// here first.
std::string stored(const std::string& utf8) { return CodePage::get(1252).encode(utf8); }

std::string hex(const std::string& bytes) {
    std::string out;
    char buf[4];
    for (const char c : bytes) {
        // Without the cast a byte above 7F could be a negative char, which prints as eight digits
        // and is cut off. The buffer just holds a space, two digits and the terminator.
        std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", static_cast<uint8_t>(c));
        out += buf;
    }
    return out;
}

struct KeyCase {
    const char* text;  // UTF-8, stored as code page 1252
    const char* key;   // hex
};

}  // namespace

// Keys read from index pages of testIndexCodesV1997.mdb and testV1997.mdb (flag byte removed).
TEST(TextSort, KeysMatchStoredIndexKeys) {
    // A key is one weight for each letter, a zero half-byte, then a half-byte for each letter of
    // the accented groups, 2 if it is plain. Plain ones at the end are dropped and zeros close the
    // key. In the second case the weights 60 60 60 are followed by 0, 2 for the first letter and 3
    // for the accented one, then a closing 0, which gives 02 30. With no accents the tail is just
    // 00.
    const KeyCase cases[] = {
        {"row0", "75 72 7B 56 00"},
        {"a\u00C0a", "60 60 60 02 30"},
        {"AA\u00C0AA", "60 60 60 60 60 02 23 00"},
        {"a\u0160a", "60 76 60 02 A0"},
        {"\u00C1AA-\u00C1", "60 60 60 1E 60 04 22 40"},
        {"-\u00A0\u00C1--\u00C1\u00A0-", "1E 11 60 1E 1E 60 11 1E 04 40"},
        {"a\u00E4aa\u00D3aa\u0192aa\u00E4aa\u00DBa",
         "60 60 60 60 72 60 60 32 60 60 60 60 60 78 60 02 62 24 22 22 62 25 00"},
        {"AA\u00C6AA", "60 60 60 66 60 60 00"},
        {"a\x01" "a", "60 10 60 00"},
        {"a", "60 00"},
        {"A", "60 00"},
        {"another row", "60 70 72 77 69 66 75 11 75 72 7B 00"},
        {"MSysDb", "6F 76 7D 76 64 61 00"},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(hex(textSortKey(stored(c.text))), c.key) << c.text;
}

// Ligatures weigh as their two letters and take two tail positions; characters of weight 10 are
// kept; letters outside the accented groups take no tail position.
TEST(TextSort, LigaturesAndSlots) {
    const KeyCase cases[] = {
        {"\u0152", "72 66 00"},
        {"\u0153\u00E9", "72 66 66 02 24 00"},
        {"\u00C6\u00E9", "60 66 66 02 24 00"},
        {"\u00DF\u00E1", "76 76 60 02 24 00"},
        {"\u00E6", "60 66 00"},
        {"B\u00E1", "61 60 04 00"},
        {"\u20AC\u017D\x7F", "10 10 10 00"},
        {"\u0081\u008D\u008F\u0090\u009D", "10 10 10 10 10 00"},
        {"", "00"},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(hex(textSortKey(stored(c.text))), c.key) << c.text;
}

TEST(TextSort, KeySegmentCarriesFlagAndDirection) {
    struct Case {
        const char* text;
        bool ascending;
        const char* segment;
    };
    // An ascending segment is 7F and the key. A descending one has each of these bytes inverted,
    // so that comparing bytes reverses the order: 7F becomes 80, 60 becomes 9F and the closing 00
    // becomes FF.
    const Case cases[] = {
        {"a\u00D3a", true, "7F 60 72 60 02 40"},
        {"a\u00D3a", false, "80 9F 8D 9F FD BF"},
        {"another row", false, "80 9F 8F 8D 88 96 99 8A EE 8A 8D 84 FF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex(textKeySegment(stored(c.text), c.ascending)), c.segment) << c.text;
}

TEST(TextSort, SortsListsInNameOrder) {
    const std::vector<std::vector<std::string>> orders = {
        {".rC", "id", "PrimaryKey"},
        {"Table1", "table10", "Table2"},
        {"", "a", "\u00E1", "ab", "b"},
        {"resume", "r\u00E9sum\u00E9", "resumes"},
        {"a b", "a-b", "ab"},
        {"9", "A", "Z", "\u00D8"},
        {"MSysACEs", "MSysObjects", "Table1"},
    };
    for (const auto& order : orders) {
        std::vector<std::string> texts;
        for (const auto& t : order) texts.push_back(stored(t));
        // Sorting starts from the reverse of the expected order, so a comparison that changed
        // nothing would fail.
        std::vector<std::string> shuffled(texts.rbegin(), texts.rend());
        std::sort(shuffled.begin(), shuffled.end(),
                  [](const std::string& a, const std::string& b) { return compareText(a, b) < 0; });
        EXPECT_EQ(shuffled, texts) << order.front() << " ... " << order.back();
        // Neighbours must also differ strictly and in both directions, which a sorted list alone
        // does not show.
        for (size_t i = 0; i + 1 < texts.size(); ++i) {
            EXPECT_LT(compareText(texts[i], texts[i + 1]), 0) << order[i] << " < " << order[i + 1];
            EXPECT_GT(compareText(texts[i + 1], texts[i]), 0) << order[i + 1] << " > " << order[i];
        }
    }
}

TEST(TextSort, CaseAndLigatureSpellingsAreEqual) {
    const std::pair<const char*, const char*> equal[] = {
        {"abc", "ABC"},
        {"MSysObjects", "msysobjects"},
        {"\u00C4rger", "\u00E4RGER"},
        {"\u00C6", "ae"},
        {"\u00DF", "SS"},
        {"\u0152uvre", "oeuvre"},
        {"\u0160", "\u0161"},
    };
    // Two spellings that compare as equal must also give the same key, or a lookup by key would
    // miss one of them.
    for (const auto& [a, b] : equal) {
        EXPECT_EQ(compareText(stored(a), stored(b)), 0) << a << " = " << b;
        EXPECT_EQ(textSortKey(stored(a)), textSortKey(stored(b))) << a << " = " << b;
    }
    // The last pair has equal weights and differs only in where the accent stands: the tails are
    // 02 40 and 04 00.
    const std::pair<const char*, const char*> different[] = {
        {"a", "\u00E1"}, {"e", "\u00E8"}, {"ab", "a-b"}, {"\u00C6", "\u00C4"}, {"a\u00E9", "\u00E1e"},
    };
    for (const auto& [a, b] : different) EXPECT_NE(compareText(stored(a), stored(b)), 0) << a << " vs " << b;
}
