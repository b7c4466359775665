// Text functions: Left, Right, Mid, Len, InStr, UCase, LCase, Trim, LTrim, RTrim, Space, String,
// Chr, Asc, Str, Val. Lengths and positions count characters, not bytes.
#include <cmath>
#include <string>

#include "engine/sql/expr/expr_values.h"
#include "engine/sql/expr/function_families.h"
#include "engine/storage/code_page.h"
#include "engine/value/engine_error.h"
#include "engine/value/number_text.h"

namespace tabrook::sql {

namespace {

using Args = std::span<const Value>;

// Implements the SQL text functions, each taking its evaluated arguments as a span and returning a
// Value. Those that count or index characters decode UTF-8 to char32_t first and encode the result
// through textValue, so positions are code points. The table at the end ties each function to its
// name, argument counts and result type; the bodies index their arguments on the strength of those
// counts. Null handling differs by function: a Null text gives Null in Left or Len but an error in
// Asc or Val.
std::u32string charsOf(const Value& v, const char* function) {
    return decodeUtf8(vbaText(v, function));
}

// The result is 0 or more, so callers can cast it to size_t without a negative count turning into
// a huge one.
int64_t countArgument(const Value& v, const char* function) {
    if (v.isNull()) fail(err::InvalidUseOfNull, std::string("invalid use of Null in ") + function);
    const int64_t n = wholeArgument(v, function);
    if (n < 0) invalidArgument(function, "needs a length of 0 or more");
    return n;
}

Value textValue(std::u32string_view chars) {
    return Value::text(encodeUtf8(chars));
}

Value left(Args a, const EvalContext&) {
    // The count is checked before the text is tested for Null, so Left(Null, -1) raises an error
    // instead of giving Null.
    const int64_t n = countArgument(a[1], "Left");
    if (a[0].isNull()) return Value();
    const std::u32string s = charsOf(a[0], "Left");
    return textValue(
        std::u32string_view(s).substr(0, static_cast<size_t>(std::min<int64_t>(n, s.size()))));
}

Value right(Args a, const EvalContext&) {
    const int64_t n = countArgument(a[1], "Right");
    if (a[0].isNull()) return Value();
    const std::u32string s = charsOf(a[0], "Right");
    // Capping the count at the text's length keeps the subtraction below from wrapping.
    // Right("abcd", 2) starts at 4 - 2 = 2 and gives "cd"; a count of 9 becomes 4 and gives the
    // whole text.
    const size_t take = static_cast<size_t>(std::min<int64_t>(n, s.size()));
    return textValue(std::u32string_view(s).substr(s.size() - take));
}

Value mid(Args a, const EvalContext&) {
    if (a[1].isNull()) fail(err::InvalidUseOfNull, "invalid use of Null in Mid");
    const int64_t start = wholeArgument(a[1], "Mid");
    if (start < 1) invalidArgument("Mid", "needs a start of 1 or more");
    // Without a third argument the length is unbounded, and the cap below brings it down to the
    // text's size.
    const int64_t length = a.size() > 2 ? countArgument(a[2], "Mid") : INT64_MAX;
    if (a[0].isNull()) return Value();
    const std::u32string s = charsOf(a[0], "Mid");
    // A start beyond the text gives an empty text; without this test substr would throw once start
    // - 1 exceeds the size.
    if (static_cast<size_t>(start) > s.size()) return Value::text("");
    // Mid("hello", 3) takes offset 2 and a length capped at 5, and substr stops at the end of the
    // text: "llo".
    return textValue(std::u32string_view(s).substr(
        static_cast<size_t>(start - 1), static_cast<size_t>(std::min<int64_t>(length, s.size()))));
}

Value len(Args a, const EvalContext&) {
    if (a[0].isNull()) return Value();
    return Value::longInt(static_cast<int32_t>(charsOf(a[0], "Len").size()));
}

Value inStr(Args a, const EvalContext&) {
    // InStr(s1, s2) or InStr(start, s1, s2 [, compare]); compare 0 is binary, 1 (default) text.
    size_t first = 0;
    int64_t start = 1;
    bool textCompare = true;
    // With three arguments the first is the start, so a compare mode can be given only together
    // with a start.
    if (a.size() >= 3) {
        if (a[0].isNull()) fail(err::InvalidUseOfNull, "invalid use of Null in InStr");
        start = wholeArgument(a[0], "InStr");
        if (start < 1) invalidArgument("InStr", "needs a start of 1 or more");
        first = 1;
        // A Null compare argument leaves the default, text comparison, in place.
        if (a.size() == 4 && !a[3].isNull()) {
            const int64_t mode = wholeArgument(a[3], "InStr");
            if (mode < 0 || mode > 2)
                invalidArgument("InStr", "compares by 0 (binary) or 1 (text)");
            // Mode 2 passes the range check and compares as text, like 1.
            textCompare = mode != 0;
        }
    }
    if (a[first].isNull() || a[first + 1].isNull()) return Value();
    std::u32string hay = charsOf(a[first], "InStr"), needle = charsOf(a[first + 1], "InStr");
    // Tested before the empty needle, so InStr("", "") gives 0, not 1.
    if (static_cast<size_t>(start) > hay.size()) return Value::longInt(0);
    if (needle.empty()) return Value::longInt(static_cast<int32_t>(start));
    if (textCompare) {
        // Folding replaces one character by one character, so a position in the folded text is
        // also the position in the original.
        for (char32_t& c : hay) c = foldCase(c);
        for (char32_t& c : needle) c = foldCase(c);
    }
    // The search begins at the zero-based start, but the result counts from the beginning of the
    // text: InStr(3, "banana", "an") searches from offset 2, finds offset 3 and returns 4.
    const size_t at = hay.find(needle, static_cast<size_t>(start - 1));
    return Value::longInt(at == std::u32string::npos ? 0 : static_cast<int32_t>(at + 1));
}

template <char32_t (*Map)(char32_t)>
Value mapCase(Args a, const EvalContext&) {
    if (a[0].isNull()) return Value();
    std::u32string s = charsOf(a[0], "UCase");
    for (char32_t& c : s) c = Map(c);
    return textValue(s);
}

// Works on the UTF-8 bytes without decoding, since a space byte cannot occur inside a multi-byte
// character. Tabs and line breaks are kept.
template <bool Leading, bool Trailing>
Value trim(Args a, const EvalContext&) {
    if (a[0].isNull()) return Value();
    std::string s = vbaText(a[0], "Trim");
    size_t begin = 0, end = s.size();
    if (Leading) {
        while (begin < end && s[begin] == ' ') ++begin;
    }
    if (Trailing) {
        while (end > begin && s[end - 1] == ' ') --end;
    }
    return Value::text(s.substr(begin, end - begin));
}

// 16,777,216 characters, the most Space and String will build; it bounds the memory one call can
// ask for.
constexpr int64_t kLongestText = 1 << 24;

Value space(Args a, const EvalContext&) {
    if (a[0].isNull()) return Value();
    const int64_t n = countArgument(a[0], "Space");
    if (n > kLongestText) invalidArgument("Space", "length is too large");
    return Value::text(std::string(static_cast<size_t>(n), ' '));
}

std::u32string characterOfCode(int64_t code, const char* function) {
    // The range check must precede the cast to uint8_t, which would turn 256 into 0.
    if (code < 0 || code > 255) invalidArgument(function, "needs a character code from 0 to 255");
    return std::u32string(1, CodePage::get(1252).toUnicode(static_cast<uint8_t>(code)));
}

Value string(Args a, const EvalContext&) {
    if (a[0].isNull() || a[1].isNull()) return Value();
    const int64_t n = countArgument(a[0], "String");
    if (n > kLongestText) invalidArgument("String", "length is too large");
    std::u32string c;
    if (a[1].kind() == Value::Kind::Text) {
        // Decoding before the cut keeps a multi-byte first character whole. Later characters are
        // ignored, so String(3, "ab") gives "aaa".
        c = decodeUtf8(a[1].asText()).substr(0, 1);
        if (c.empty()) invalidArgument("String", "needs a character");
    } else {
        // Codes wrap into 0 to 255 here, where Chr raises an error: 321 becomes 65 and -1 becomes
        // 255. Adding 256 is needed because % keeps the sign of a negative code.
        c = characterOfCode(((wholeArgument(a[1], "String") % 256) + 256) % 256, "String");
    }
    return textValue(std::u32string(static_cast<size_t>(n), c[0]));
}

Value chr(Args a, const EvalContext&) {
    if (a[0].isNull()) fail(err::InvalidUseOfNull, "invalid use of Null in Chr");
    return textValue(characterOfCode(wholeArgument(a[0], "Chr"), "Chr"));
}

Value asc(Args a, const EvalContext&) {
    if (a[0].isNull()) fail(err::InvalidUseOfNull, "invalid use of Null in Asc");
    const std::u32string s = charsOf(a[0], "Asc");
    if (s.empty()) invalidArgument("Asc", "needs a text of at least one character");
    try {
        const std::string stored = CodePage::get(1252).encode(encodeUtf8(s.substr(0, 1)));
        // Going through uint8_t keeps codes above 127 positive where char is signed: the euro sign
        // gives 128.
        return Value::integer(static_cast<uint8_t>(stored[0]));
    } catch (const EngineError&) {
        return Value::integer('?');  // a character the code page cannot hold
    }
}

Value str(Args a, const EvalContext&) {
    const Value& v = a[0];
    if (v.isNull()) return Value();
    // Text is read as a number first and then formatted. A value of 0 or more gets a leading space
    // in the place where a minus sign would stand.
    if (v.kind() == Value::Kind::Text) {
        const double d = numberOf(v, "Str");
        return Value::text((d >= 0 ? " " : "") + vbaNumberText(d, 15));
    }
    // Booleans and dates get no leading space.
    if (v.kind() == Value::Kind::Boolean || v.kind() == Value::Kind::Date)
        return Value::text(vbaText(v, "Str"));
    const std::string text = vbaText(v, "Str");
    return Value::text((text[0] == '-' ? "" : " ") + text);
}

Value val(Args a, const EvalContext&) {
    if (a[0].isNull()) fail(err::InvalidUseOfNull, "invalid use of Null in Val");
    const std::string text = vbaText(a[0], "Val");
    std::string compact;
    // Blanks are dropped throughout the text, not just at its ends, so "1 615 St" is parsed as
    // "1615St".
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') compact.push_back(c);
    }
    // More than two characters are required, so a bare "&H" goes to the general parse at the end.
    if (compact.size() > 2 && compact[0] == '&') {
        const char r = static_cast<char>(std::tolower(static_cast<unsigned char>(compact[1])));
        const int radix = r == 'h' ? 16 : r == 'o' ? 8 : 0;
        if (radix != 0) {
            // Extends the literal over the digits its radix allows and drops the rest: "&H1Fz" is
            // cut to "&H1F", and "&O178" to "&O17".
            size_t end = 2;
            while (end < compact.size() &&
                   std::isxdigit(static_cast<unsigned char>(compact[end])) &&
                   (radix == 16 || (compact[end] >= '0' && compact[end] <= '7')))
                ++end;
            if (auto n = numberFromWholeText(compact.substr(0, end))) return Value::dbl(*n);
            return Value::dbl(0);
        }
    }
    return Value::dbl(NumberFromText(compact));
}

// The two numbers are the least and most arguments, and the optional arguments tested by a.size()
// in Mid and inStr depend on them.
const FunctionInfo kTextFunctions[] = {
    {"Left", 2, 2, fixedType<DataType::Text>, left},
    {"Right", 2, 2, fixedType<DataType::Text>, right},
    {"Mid", 2, 3, fixedType<DataType::Text>, mid},
    {"Len", 1, 1, fixedType<DataType::Long>, len},
    {"InStr", 2, 4, fixedType<DataType::Long>, inStr},
    {"UCase", 1, 1, fixedType<DataType::Text>, mapCase<upperCase>},
    {"LCase", 1, 1, fixedType<DataType::Text>, mapCase<foldCase>},
    {"Trim", 1, 1, fixedType<DataType::Text>, trim<true, true>},
    {"LTrim", 1, 1, fixedType<DataType::Text>, trim<true, false>},
    {"RTrim", 1, 1, fixedType<DataType::Text>, trim<false, true>},
    {"Space", 1, 1, fixedType<DataType::Text>, space},
    {"String", 2, 2, fixedType<DataType::Text>, string},
    {"Chr", 1, 1, fixedType<DataType::Text>, chr},
    {"Asc", 1, 1, fixedType<DataType::Integer>, asc},
    {"Str", 1, 1, fixedType<DataType::Text>, str},
    {"Val", 1, 1, fixedType<DataType::Double>, val},
};

}  // namespace

// The span refers to a static table, so it stays valid as long as the program runs.
std::span<const FunctionInfo> textFunctions() {
    return kTextFunctions;
}

}  // namespace tabrook::sql
