// The expression operators: Null rules, numeric promotion and widening, errors, comparisons of
// mixed kinds, the sort order and the truth test.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/sql/expr/operators.h"
#include "engine/storage/code_page.h"
#include "engine/storage/text_sort.h"
#include "engine/value/engine_error.h"

namespace tabrook::sql {
namespace {

using Op = BinaryOp;

Value I(int16_t v) {
    return Value::integer(v);
}
Value L(int32_t v) {
    return Value::longInt(v);
}
Value B(uint8_t v) {
    return Value::byte(v);
}
Value D(double v) {
    return Value::dbl(v);
}
Value S(float v) {
    return Value::single(v);
}
Value T(std::string v) {
    return Value::text(std::move(v));
}
// Scaled by 10,000, so the smallest step, C(1), is 0.0001; the overflow case below adds just that
// to the largest amount.
Value C(int64_t scaled) {
    return Value::currency(Currency{scaled});
}
// Takes the raw day number, so fractions of a day can be written directly: 100.5 is noon on day
// 100, and 36526 is 1 January 2000.
Value Dt(double days) {
    return Value::date(DateTime{days});
}
Value Yes() {
    return Value::boolean(true);
}
Value No() {
    return Value::boolean(false);
}
const Value Null{};

struct BinaryCase {
    Op op;
    Value left, right, expected;
};

// Arithmetic starts in a kind chosen from the operands and widens when the result does not fit:
// 200 + 100 as Bytes gives the Integer 300, 32767 + 1 a Long, and 65536 * 65536 a Double. Long
// with Single goes to Double, since a Single cannot hold every Long exactly. True counts as -1,
// hence True + True is -2.
TEST(SqlExprOperators, BinaryResultsKeepTheOriginalsTypesAndNullRules) {
    // Multiplying two Currency amounts has to take one scale factor out again: 15000 * 15000 is
    // 225,000,000, and divided by 10,000 that is 22500, or 2.25. Mod keeps the sign of the left
    // operand. A Null in a logical operator gives way when the other side already settles the
    // result, as 0 does for And and -1 (all bits set) for Or; 6 And Null stays Null because the
    // unknown bits matter.
    const std::vector<BinaryCase> cases = {
        // Null propagation; & treats one Null as "".
        {Op::Add, I(1), Null, Null},
        {Op::Multiply, Null, D(2), Null},
        {Op::Equal, Null, Null, Null},
        {Op::Concat, Null, T("a"), T("a")},
        {Op::Concat, Null, Null, Null},
        {Op::Concat, I(5), Yes(), T("5True")},
        {Op::Concat, D(0.1), D(1e20), T("0.11E+20")},
        {Op::Like, Null, T("*"), Null},
        // Promotion and widening on overflow.
        {Op::Add, I(2), I(3), I(5)},
        {Op::Add, B(200), B(100), I(300)},
        {Op::Subtract, B(1), B(2), I(-1)},
        {Op::Add, I(32767), I(1), L(32768)},
        {Op::Multiply, L(65536), L(65536), D(4294967296.0)},
        {Op::Add, I(1), S(0.5f), S(1.5f)},
        {Op::Add, L(1), S(0.5f), D(1.5)},
        {Op::Add, Yes(), Yes(), I(-2)},
        {Op::Add, C(15000), I(1), C(25000)},
        {Op::Multiply, C(15000), C(15000), C(22500)},
        {Op::Multiply, C(10000), D(0.5), D(0.5)},
        {Op::Add, T("1.5"), I(1), D(2.5)},
        {Op::Add, T("ab"), T("cd"), T("abcd")},
        {Op::Subtract, T("10"), T("4"), D(6)},
        // Dates.
        {Op::Add, Dt(100), I(1), Dt(101)},
        {Op::Subtract, Dt(100.5), I(1), Dt(99.5)},
        {Op::Subtract, Dt(100.5), Dt(90), D(10.5)},
        // Division family.
        {Op::Divide, I(7), I(2), D(3.5)},
        {Op::IntDivide, I(7), I(2), I(3)},
        {Op::IntDivide, D(7.5), I(2), L(4)},  // 7.5 rounds to 8 first
        {Op::IntDivide, D(6.5), I(2), L(3)},  // 6.5 rounds to 6 first
        {Op::Mod, I(-7), I(3), I(-1)},
        {Op::Mod, B(7), B(4), B(3)},
        {Op::Power, I(2), I(10), D(1024)},
        {Op::Power, D(-8), D(3), D(-512)},
        // Comparisons.
        {Op::Equal, T("abc"), T("ABC"), Yes()},
        {Op::Less, T("apple"), T("Banana"), Yes()},
        {Op::Equal, I(1), D(1.0), Yes()},
        {Op::Greater, C(10001), Yes(), Yes()},
        {Op::Equal, T("5"), L(5), Yes()},
        {Op::Less, Dt(36526), T("1/2/2000"), Yes()},
        {Op::NotEqual, Yes(), I(-1), No()},
        {Op::Like, T("Hello"), T("h*O"), Yes()},
        {Op::Like, I(123), T("1#3"), Yes()},
        // Logic: three-valued on Booleans, bitwise on numbers.
        {Op::And, No(), Null, No()},
        {Op::And, Yes(), Null, Null},
        {Op::Or, Yes(), Null, Yes()},
        {Op::Or, No(), Null, Null},
        {Op::Xor, Yes(), No(), Yes()},
        {Op::Eqv, No(), No(), Yes()},
        {Op::Imp, No(), Null, Yes()},
        {Op::Imp, Null, Yes(), Yes()},
        {Op::Imp, Yes(), Null, Null},
        {Op::Imp, Yes(), No(), No()},
        {Op::And, I(12), I(10), I(8)},
        {Op::Or, B(1), B(2), B(3)},
        {Op::Xor, L(5), I(1), L(4)},
        {Op::And, I(0), Null, I(0)},
        {Op::Or, I(-1), Null, I(-1)},
        {Op::And, I(6), Null, Null},
    };
    // No handler surrounds the call, so an EngineError thrown by one row ends the test there; the
    // trace gives the operator and the row's index from 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(binaryOpName(c.op)) + " case #" + std::to_string(&c - &cases[0]));
        EXPECT_EQ(applyBinary(c.op, c.left, c.right), c.expected);
    }
}

struct ErrorCase {
    Op op;
    Value left, right;
    int number;
};

TEST(SqlExprOperators, BadOperandsRaiseTheOriginalsErrors) {
    // Zero divisors are tested after the rounding of integer division, and 0 / 0 raises 11 instead
    // of giving NaN. Error 6 covers a Double that would become infinite, a Currency one step past
    // its maximum and a quotient too big for a Long. The same operands fail differently by
    // operator: "abc" with 1 raises 13 in a sum but 3464 in a comparison. Badly formed Like
    // patterns, with a reversed range or an unclosed bracket, raise 5.
    const std::vector<ErrorCase> cases = {
        {Op::Divide, I(1), I(0), 11},
        {Op::Divide, D(0), D(0), 11},
        {Op::IntDivide, L(5), D(0.4), 11},  // 0.4 rounds to 0
        {Op::Mod, I(1), I(0), 11},
        {Op::Add, T("abc"), I(1), 13},
        {Op::Multiply, Value::binary({1, 2}), I(1), 13},
        {Op::Add, D(1e308), D(1e308), 6},
        {Op::Add, C(INT64_MAX), C(1), 6},
        {Op::Add, Dt(2958465), I(10), 6},  // past 9999-12-31
        {Op::IntDivide, D(1e12), I(1), 6},
        {Op::Power, D(-8), D(1.0 / 3), 5},
        {Op::Power, I(0), I(-1), 5},
        {Op::Equal, T("abc"), I(1), 3464},
        {Op::Less, Value::binary({1}), T("x"), 3464},
        {Op::Like, T("a"), T("[b-a]"), 5},
        {Op::Like, T("a"), T("[abc"), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(binaryOpName(c.op)) + " case #" + std::to_string(&c - &cases[0]));
        try {
            applyBinary(c.op, c.left, c.right);
            // Reached if applyBinary returned normally; the failure is recorded and the loop goes
            // on.
            ADD_FAILURE() << "no error";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.number, c.number) << e.text;
        }
    }
}

// Negate leaves the operand's kind where the result needs it: -32768 becomes a Long, and a Byte
// becomes an Integer because Bytes have no negatives. Not stays within the kind and flips its
// bits, so the Byte 0x0F gives 0xF0 and the Integer 0 gives -1, the number of True; on a Boolean
// it is plain negation.
TEST(SqlExprOperators, UnaryOperators) {
    EXPECT_EQ(applyUnary(UnaryOp::Negate, I(-32768)), L(32768));
    EXPECT_EQ(applyUnary(UnaryOp::Negate, Yes()), I(1));
    EXPECT_EQ(applyUnary(UnaryOp::Negate, B(3)), I(-3));
    EXPECT_EQ(applyUnary(UnaryOp::Negate, T("2.5")), D(-2.5));
    EXPECT_EQ(applyUnary(UnaryOp::Negate, Null), Null);
    EXPECT_EQ(applyUnary(UnaryOp::Not, Null), Null);
    EXPECT_EQ(applyUnary(UnaryOp::Not, No()), Yes());
    EXPECT_EQ(applyUnary(UnaryOp::Not, I(0)), I(-1));
    EXPECT_EQ(applyUnary(UnaryOp::Not, B(0x0F)), B(0xF0));
    EXPECT_THROW(applyUnary(UnaryOp::Negate, T("x")), EngineError);
}

// The type predicted from the operand types alone has to agree with the kind of the value
// computed.
TEST(SqlExprOperators, StaticResultTypesMatchTheValues) {
    struct TypeCase {
        Op op;
        Value left, right;
    };
    // The operands are kept small on purpose: the prediction cannot see values, so a row such as
    // 32767 + 1, which widens to Long at run time, would not match the Integer predicted for two
    // Integers.
    const std::vector<TypeCase> cases = {
        {Op::Add, I(1), I(2)},        {Op::Add, B(1), L(2)},       {Op::Add, L(1), S(2)},
        {Op::Multiply, C(1), I(3)},   {Op::Multiply, C(1), D(3)},  {Op::Add, Dt(1), I(1)},
        {Op::Subtract, Dt(3), Dt(1)}, {Op::Multiply, Dt(3), I(2)}, {Op::Divide, I(1), I(2)},
        {Op::IntDivide, B(9), B(2)},  {Op::Mod, D(9), I(2)},       {Op::Power, I(2), I(2)},
        {Op::Concat, I(1), D(2)},     {Op::Less, T("a"), T("b")},  {Op::And, Yes(), No()},
        {Op::Or, I(1), B(2)},         {Op::Add, T("a"), T("b")},   {Op::Add, T("1"), I(1)},
        {Op::Like, T("a"), T("a")},   {Op::Add, Yes(), B(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(binaryOpName(c.op)) + " case #" + std::to_string(&c - &cases[0]));
        const Value v = applyBinary(c.op, c.left, c.right);
        // Kinds without a case of their own come out as Text, so a row with a Null or binary
        // operand or result would be compared under the wrong type.
        const auto typeOf = [](const Value& x) {
            switch (x.kind()) {
                case Value::Kind::Boolean:
                    return DataType::Boolean;
                case Value::Kind::Byte:
                    return DataType::Byte;
                case Value::Kind::Integer:
                    return DataType::Integer;
                case Value::Kind::Long:
                    return DataType::Long;
                case Value::Kind::Currency:
                    return DataType::Currency;
                case Value::Kind::Single:
                    return DataType::Single;
                case Value::Kind::Double:
                    return DataType::Double;
                case Value::Kind::Date:
                    return DataType::Date;
                default:
                    return DataType::Text;
            }
        };
        EXPECT_EQ(binaryResultType(c.op, typeOf(c.left), typeOf(c.right)), typeOf(v));
    }
    // Checked directly because typeOf has no way to yield Memo.
    EXPECT_EQ(binaryResultType(Op::Add, DataType::Memo, DataType::Text), DataType::Text);
    EXPECT_EQ(unaryResultType(UnaryOp::Negate, DataType::Byte), DataType::Integer);
    EXPECT_EQ(unaryResultType(UnaryOp::Not, DataType::Boolean), DataType::Boolean);
}

TEST(SqlExprOperators, SortOrderPutsNullsFirstAndComparesAcrossKinds) {
    // Numbers, dates and Booleans share one numeric scale: day -5 comes before False (0), and the
    // Currency 1.5 lies between the Byte 1 and the Long 2. Text follows, then binary, where a
    // prefix sorts before the longer value. New entries must go in at their sorted place and tie
    // with no other entry, as the loops below rely on both.
    const std::vector<Value> ascending = {Null,
                                          D(-1e300),
                                          Dt(-5),
                                          No(),
                                          B(1),
                                          C(15000),
                                          L(2),
                                          S(2.5f),
                                          Dt(40000.5),
                                          T(""),
                                          T("apple"),
                                          T("Banana"),
                                          T("cherry"),
                                          Value::binary({0}),
                                          Value::binary({0, 1})};
    // Comparing all 225 ordered pairs tests both directions, so a comparison that is right for (a,
    // b) but not reversed for (b, a) fails too.
    for (size_t i = 0; i < ascending.size(); ++i) {
        for (size_t j = 0; j < ascending.size(); ++j) {
            const int c = compareForSort(ascending[i], ascending[j]);
            EXPECT_EQ(c < 0, i < j) << i << " vs " << j;
            EXPECT_EQ(c == 0, i == j) << i << " vs " << j;
        }
    }
    EXPECT_EQ(compareForSort(T("Straße"), T("STRASSE")), 0);  // the sort order's ligature
    EXPECT_EQ(compareForSort(T("Émile"), T("émile")), 0);
    EXPECT_EQ(compareForSort(I(1), Yes()) > 0, true);  // True is -1
}

TEST(SqlExprOperators, TextOrderIsTheStoredSortOrder) {
    // Random texts over a small alphabet (so that prefixes and ties are common) of case pairs,
    // punctuation, digits, blanks, control characters and accented letters.
    const std::vector<std::string> alphabet = {"a", "A", "b",  "B",    "e", "E", "z", " ", "-", "'",
                                               "0", "9", "\t", "\x01", "é", "É", "ß", "æ", "~"};
    // The constant seed makes a failing pair come back on the next run with the same standard
    // library.
    std::mt19937 rng(7);
    // Joins zero to five alphabet entries, not bytes, so a two-byte letter such as "é" is not
    // split and the result stays valid UTF-8.
    auto randomText = [&] {
        std::string out;
        const int length = std::uniform_int_distribution<int>(0, 5)(rng);
        for (int i = 0; i < length; ++i)
            out += alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)];
        return out;
    };
    const CodePage& page = CodePage::get(1252);
    for (int i = 0; i < 5000; ++i) {
        const std::string a = randomText(), b = randomText();
        // The reference works on code page bytes, while compareForSort gets the UTF-8 text; both
        // must lead to the same order.
        const int expected = compareText(page.encode(a), page.encode(b));
        const int got = compareForSort(T(a), T(b));
        // Reduces the result to -1, 0 or 1, so that its sign alone counts. The reference is used
        // as it is and must already be one of these three.
        EXPECT_EQ((got > 0) - (got < 0), expected) << "\"" << a << "\" vs \"" << b << "\"";
        // Equality has to follow the sort order: texts that tie there, such as "a" and "A", are
        // equal to the operator as well.
        EXPECT_EQ(applyBinary(Op::Equal, T(a), T(b)), Value::boolean(expected == 0));
    }
}

// Null fails a condition without an error, and a number passes if it is not zero. Text is
// converted first, so "-1" passes, while text that cannot be converted raises 3464, not the 13
// that CBool gives for the same word.
TEST(SqlExprOperators, OnlyTrueValuesPassACondition) {
    EXPECT_FALSE(isTrue(Null));
    EXPECT_FALSE(isTrue(No()));
    EXPECT_TRUE(isTrue(Yes()));
    EXPECT_TRUE(isTrue(I(2)));
    EXPECT_FALSE(isTrue(D(0)));
    EXPECT_TRUE(isTrue(T("-1")));
    try {
        isTrue(T("maybe"));
        ADD_FAILURE() << "no error";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.number, 3464);
    }
}

TEST(SqlExprOperators, LikePatterns) {
    struct LikeCase {
        const char* text;
        const char* pattern;
        bool matches;
    };
    // Matching ignores case and must cover the whole text, so "abc" does not match "abcd". A star
    // may have to give characters back: in "aXbXc" it runs past the first X to reach the final c.
    // Inside brackets the wildcards are literal, as is a hyphen at the end. "[!]" excludes nothing
    // and takes any character, "[]" takes up no character at all, and a lone "]" stands for
    // itself.
    const std::vector<LikeCase> cases = {
        {"abc", "abc", true},
        {"abc", "ABC", true},
        {"abcd", "abc", false},
        {"", "*", true},
        {"", "", true},
        {"a", "", false},
        {"abc", "a*", true},
        {"abc", "*c", true},
        {"abc", "*b*", true},
        {"abc", "a*b*c*", true},
        {"abc", "a*d", false},
        {"aXbXc", "a*c", true},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"a5c", "a#c", true},
        {"abc", "a#c", false},
        {"b", "[a-c]", true},
        {"B", "[a-c]", true},
        {"d", "[a-c]", false},
        {"d", "[!a-c]", true},
        {"b", "[!a-c]", false},
        {"*", "[*]", true},
        {"a", "[*]", false},
        {"?x", "[?]x", true},
        {"#", "[#]", true},
        {"-", "[a-]", true},
        {"x", "[!]", true},
        {"ab", "a[]b", true},
        {"Émile", "é*", true},
        {"naïve", "na?ve", true},
        {"MISSISSIPPI", "*SS*SS*", true},
        {"mississippi", "*ss*ss*ss*", false},
        {"abc", "**c", true},
        {"]", "]", true},
        {"x1y", "[a-z]#[a-z]", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(likeMatch(c.text, c.pattern), c.matches) << c.text << " Like " << c.pattern;
}

}  // namespace
}  // namespace tabrook::sql
