// Import type names and the guess from the data.
#include "tools/column_types.h"

#include <algorithm>
#include <cctype>

#include "engine/value/engine_error.h"
#include "engine/value/value_from_text.h"
#include "tools/cli.h"

namespace tabrook::cli {
namespace {

// Produces field types in two ways: by looking up a written type name in a fixed table, or by
// showing a column's cells one at a time to a guess that rules candidates out. The guess tests a
// candidate by attempting the conversion itself, with extra checks on the text for Long and Date.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool converts(const std::string& text, DataType type) {
    try {
        valueFromText(text, type, "");
        return true;
    } catch (const EngineError&) {
        return false;
    }
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts as
// 1.
size_t characters(const std::string& utf8) {
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

ImportType parseImportType(const std::string& text) {
    std::string name = lower(text);
    int size = 0;
    if (auto open = name.find('('); open != std::string::npos && name.back() == ')') {
        try {
            // For "text(40)", open is 4 and the length 8, so the two characters "40" are parsed.
            size = std::stoi(name.substr(open + 1, name.size() - open - 2));
        } catch (const std::exception&) {
            throw UsageError("bad size in type \"" + text + "\"");
        }
        name = name.substr(0, open);
    }
    static const struct {
        const char* name;
        int type;
        int defaultSize;
        int attributes;
    } known[] = {{"boolean", 1, 0, 0},   {"byte", 2, 0, 0},     {"integer", 3, 0, 0},    {"long", 4, 0, 0},
                 {"counter", 4, 0, 16},  {"currency", 5, 0, 0}, {"single", 6, 0, 0},     {"double", 7, 0, 0},
                 {"date", 8, 0, 0},      {"binary", 9, 255, 0}, {"text", 10, 255, 0},    {"longbinary", 11, 0, 0},
                 {"memo", 12, 0, 0},     {"guid", 15, 0, 0}};
    // A size of 0, written or absent, gives way to the default: "text" and "text(0)" both yield
    // 255.
    for (const auto& k : known)
        if (name == k.name) return {k.type, size ? size : k.defaultSize, k.attributes};
    throw UsageError("unknown field type \"" + text + "\"");
}

void ImportTypeGuess::see(const CsvCell& cell) {
    if (cell.text.empty()) return;
    any_ = true;
    longest_ = std::max(longest_, characters(cell.text));
    // A candidate once lost never comes back. The character test keeps "1.0" and "1e3" out of Long
    // even where they would convert.
    if (allLong_) allLong_ = converts(cell.text, DataType::Long) && cell.text.find_first_of(".eE") == std::string::npos;
    if (allDouble_) allDouble_ = converts(cell.text, DataType::Double);
    if (allDate_) allDate_ = cell.text.find('-') != std::string::npos && converts(cell.text, DataType::Date);
}

ImportType ImportTypeGuess::type() const {
    // Narrowest first: cells "1" and "2.5" lose Long but keep Double. Without any_, a column of
    // empty cells would come out as Long instead of Text of size 1.
    if (any_ && allLong_) return {4, 0, 0};
    if (any_ && allDouble_) return {7, 0, 0};
    if (any_ && allDate_) return {8, 0, 0};
    if (longest_ > 255) return {12, 0, 0};
    return {10, static_cast<int>(longest_), 0};
}

}  // namespace tabrook::cli
