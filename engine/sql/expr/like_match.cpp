// The Like operator's pattern matching: * ? # and [lists], case-insensitive, on UTF-8 text.
#include <string>
#include <vector>

#include "engine/sql/expr/expr_values.h"
#include "engine/sql/expr/operators.h"
#include "engine/value/engine_error.h"

namespace tabrook::sql {

namespace {

// Matches text against a Like pattern in two steps. compile turns the pattern into a list of items
// with case already folded, and likeMatch folds the text the same way and runs the items over it,
// going back to the latest * when a character does not fit. The compiled items and the text buffer
// are kept per thread between calls, so repeated use of one pattern compiles it once. Both sides
// must go through foldCase, or letters of different case would not compare equal.
struct PatternItem {
    enum Kind { AnyRun, OneChar, Digit, List, Literal } kind;
    char32_t literal = 0;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;  // folded, inclusive
};

PatternItem item(PatternItem::Kind kind, char32_t literal = 0) {
    PatternItem it{kind, literal, false, {}};
    return it;
}

[[noreturn]] void badPattern(std::string_view pattern) {
    fail(err::InvalidProcedureCall, "invalid pattern in Like: \"" + std::string(pattern) + "\"");
}

std::vector<PatternItem> compile(std::string_view pattern) {
    const std::u32string p = decodeUtf8(pattern);
    std::vector<PatternItem> items;
    for (size_t i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        if (c == '*') {
            // Adjacent stars mean the same as one, so they are merged.
            if (items.empty() || items.back().kind != PatternItem::AnyRun)
                items.push_back(item(PatternItem::AnyRun));
        } else if (c == '?') {
            items.push_back(item(PatternItem::OneChar));
        } else if (c == '#') {
            items.push_back(item(PatternItem::Digit));
        } else if (c == '[') {
            PatternItem list = item(PatternItem::List);
            size_t j = i + 1;
            if (j < p.size() && p[j] == '!') {
                list.negated = true;
                ++j;
            }
            bool closed = false;
            // Inside brackets *, ? and # are ordinary characters, so "[*]" matches a star itself.
            for (; j < p.size(); ++j) {
                if (p[j] == ']') {
                    closed = true;
                    break;
                }
                char32_t low = foldCase(p[j]), high = low;
                // A hyphen forms a range only between two characters; in "[a-]" it is a list
                // member itself. The ends are compared after folding, and a reversed range such as
                // "[z-a]" raises the pattern error.
                if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
                    high = foldCase(p[j + 2]);
                    if (high < low) badPattern(pattern);
                    j += 2;
                }
                list.ranges.push_back({low, high});
            }
            if (!closed) badPattern(pattern);
            i = j;
            // "[]" matches the empty string; "[!]" any one character.
            if (list.ranges.empty() && !list.negated) continue;
            items.push_back(std::move(list));
        } else {
            items.push_back(item(PatternItem::Literal, foldCase(c)));
        }
    }
    return items;
}

// Tests exactly one character. AnyRun falls to the default and is false, since likeMatch handles
// stars itself.
bool matchesOne(const PatternItem& item, char32_t c) {
    switch (item.kind) {
        case PatternItem::OneChar:
            return true;
        case PatternItem::Digit:
            return c >= '0' && c <= '9';
        case PatternItem::Literal:
            return item.literal == c;
        case PatternItem::List: {
            bool inList = false;
            for (const auto& [low, high] : item.ranges) {
                if (c >= low && c <= high) inList = true;
            }
            return inList != item.negated;
        }
        default:
            return false;
    }
}

}  // namespace

bool likeMatch(std::string_view text, std::string_view pattern) {
    // A statement matches many rows against one pattern: keep the last one compiled.
    thread_local std::string lastPattern;
    thread_local std::vector<PatternItem> lastItems;
    if (lastItems.empty() || lastPattern != pattern) {
        // Items are replaced before the pattern text, so if compile raises an error, the old pair
        // stays in step and remains usable.
        lastItems = compile(pattern);
        lastPattern = pattern;
    }
    const std::vector<PatternItem>& items = lastItems;
    thread_local std::u32string t;
    t.clear();
    // ASCII text is copied byte by byte without decoding. The first byte of 0x80 or more replaces
    // what was copied so far with the decoded whole.
    for (unsigned char c : text) {
        if (c >= 0x80) {  // not ASCII: decode the whole text
            t = decodeUtf8(text);
            break;
        }
        t.push_back(c);
    }
    for (char32_t& c : t) c = foldCase(c);
    // Greedy match with one backtrack point: the last * seen.
    size_t ti = 0, pi = 0;
    size_t starItem = SIZE_MAX, starText = 0;
    while (ti < t.size()) {
        if (pi < items.size() && items[pi].kind == PatternItem::AnyRun) {
            starItem = pi++;
            starText = ti;
        } else if (pi < items.size() && matchesOne(items[pi], t[ti])) {
            ++pi;
            ++ti;
        } else if (starItem != SIZE_MAX) {
            // Lets the last star swallow one more character and retries the items after it. For
            // "aab" with "*ab", the first try fits a and fails on the second a; the retry from
            // there fits ab. Earlier stars need no retry, as the latest one can absorb whatever
            // they could.
            pi = starItem + 1;
            ti = ++starText;
        } else {
            return false;
        }
    }
    while (pi < items.size() && items[pi].kind == PatternItem::AnyRun) ++pi;
    // Leftover stars were skipped because they match nothing too; any other item left over means
    // the text was too short.
    return pi == items.size();
}

}  // namespace tabrook::sql
