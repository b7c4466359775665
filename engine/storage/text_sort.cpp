// Builds text sort keys from the weight table: primary weights W, then the diacritic tail T
// (0, each character's diacritic value once per slot, trailing "none" values dropped, 0, even padding).
#include "engine/storage/text_sort.h"

namespace tabrook {
namespace {

constexpr uint8_t kNoDiacritic = 2;

}  // namespace

std::string textSortKey(std::string_view codePageBytes) {
    std::string key;
    key.reserve(codePageBytes.size() * 2 + 2);
    std::string tail(1, '\0');  // the 4-bit values of T, one per char
    size_t marked = 1;          // length of tail up to its last value that is not "none"
    for (const char ch : codePageBytes) {
        const TextSortWeight& w = kGeneralTextSort[static_cast<uint8_t>(ch)];
        key.push_back(static_cast<char>(w.primary[0]));
        if (w.primary[1] != 0) key.push_back(static_cast<char>(w.primary[1]));
        for (int i = 0; i < w.slots; ++i) {
            tail.push_back(static_cast<char>(w.diacritic));
            if (w.diacritic != kNoDiacritic) marked = tail.size();
        }
    }
    tail.resize(marked);
    tail.push_back('\0');
    if (tail.size() % 2 != 0) tail.push_back('\0');
    for (size_t i = 0; i < tail.size(); i += 2)
        key.push_back(static_cast<char>((tail[i] << 4) | tail[i + 1]));
    return key;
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
