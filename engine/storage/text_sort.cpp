// Builds text sort keys from the weight table: primary weights W, then the diacritic tail T
// (0, each character's diacritic value once per slot, trailing "none" values dropped, 0, even padding).
#include "engine/storage/text_sort.h"

#include <algorithm>
#include <vector>

namespace tabrook {
namespace {

constexpr uint8_t kNoDiacritic = 2;

// Appends the sort key of `codePageBytes` to `key` (a std::string or a byte vector).
template <typename Key>
void appendSortKey(std::string_view codePageBytes, Key& key) {
    using Byte = typename Key::value_type;
    // The 4-bit values of T: a leading 0, at most two per character, the closing 0 and padding.
    constexpr size_t kOnStack = 600;
    const size_t tailValues = 2 * codePageBytes.size() + 3;
    std::array<uint8_t, kOnStack> onStack;
    std::vector<uint8_t> onHeap;
    uint8_t* tail = onStack.data();
    if (tailValues > kOnStack) {
        onHeap.resize(tailValues);
        tail = onHeap.data();
    }
    // Written in place: at most two primary weights a character, then the packed tail.
    const size_t from = key.size();
    key.resize(from + 2 * codePageBytes.size() + (tailValues + 1) / 2);
    Byte* out = key.data() + from;
    size_t length = 1;
    tail[0] = 0;
    size_t marked = 1;  // length of tail up to its last value that is not "none"
    // "None" values are written only when a later value keeps them; trailing ones are dropped.
    for (const char ch : codePageBytes) {
        const TextSortWeight& w = kGeneralTextSort[static_cast<uint8_t>(ch)];
        *out++ = static_cast<Byte>(w.primary[0]);
        if (w.primary[1] != 0) *out++ = static_cast<Byte>(w.primary[1]);
        if (w.diacritic == kNoDiacritic || w.slots == 0) {
            length += w.slots;
            continue;
        }
        std::fill(tail + marked, tail + length, kNoDiacritic);
        for (int i = 0; i < w.slots; ++i) tail[length++] = w.diacritic;
        marked = length;
    }
    length = marked;
    tail[length++] = 0;
    if (length % 2 != 0) tail[length++] = 0;
    for (size_t i = 0; i < length; i += 2) *out++ = static_cast<Byte>((tail[i] << 4) | tail[i + 1]);
    key.resize(size_t(out - key.data()));
}

}  // namespace

std::string textSortKey(std::string_view codePageBytes) {
    std::string key;
    key.reserve(codePageBytes.size() * 2 + 2);
    appendSortKey(codePageBytes, key);
    return key;
}

void appendTextKeySegment(std::vector<uint8_t>& key, std::string_view codePageBytes, bool ascending) {
    const size_t from = key.size();
    key.reserve(from + codePageBytes.size() * 2 + 3);
    key.push_back(0x7F);
    appendSortKey(codePageBytes, key);
    if (!ascending)
        for (size_t i = from; i < key.size(); ++i) key[i] = static_cast<uint8_t>(~key[i]);
}

std::string textKeySegment(std::string_view codePageBytes, bool ascending) {
    std::string segment = "\x7F" + textSortKey(codePageBytes);
    if (!ascending)
        for (char& c : segment) c = static_cast<char>(~static_cast<uint8_t>(c));
    return segment;
}

int compareText(std::string_view a, std::string_view b) {
    const int c = textSortKey(a).compare(textSortKey(b));  // char_traits<char> compares unsigned
    return (c > 0) - (c < 0);
}

}  // namespace tabrook
