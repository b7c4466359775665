// The "General" text sort order (0x0409) of code page 1252: the sort key of a stored text, as index
// keys hold it, and the case- and accent-insensitive comparison built on it.
// Keys are not truncated; how the engine limits long text keys is not known yet.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tabrook {

// What one stored byte contributes to a sort key.
struct TextSortWeight {
    uint8_t primary[2];  // primary weight(s), every one >= 0x10; primary[1] is 0 unless a ligature
    uint8_t diacritic;   // 2 none, 3 grave, 4 acute, 5 circumflex, 6 diaeresis, 7 tilde, 8 ring, 9 cedilla, A caron
    uint8_t slots;       // how many times the diacritic value goes into the tail: 0, 1 or 2
};

// Indexed by the stored byte; generated into text_sort_table.cpp.
extern const std::array<TextSortWeight, 256> kGeneralTextSort;

// Primary weights of every byte, then the packed diacritic tail (high nibble first). Upper and lower
// case give the same key. No flag byte, ascending.
std::string textSortKey(std::string_view codePageBytes);

// The segment of a non-null text in an index key: flag 7F then the sort key; for a descending
// column every byte inverted (flag 80).
std::string textKeySegment(std::string_view codePageBytes, bool ascending);

// The same segment appended to `key`.
void appendTextKeySegment(std::vector<uint8_t>& key, std::string_view codePageBytes, bool ascending);

// Orders two stored texts by their sort keys (bytewise unsigned, a proper prefix first):
// negative, 0 or positive.
int compareText(std::string_view a, std::string_view b);

}  // namespace tabrook
