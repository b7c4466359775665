// Comparing values: the comparison operators (mixed kinds convert text or raise 3464), the sort
// order of ORDER BY / GROUP BY / DISTINCT, and the truth test of WHERE / HAVING / ON.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/sql/expr/expr_values.h"
#include "engine/sql/expr/operator_parts.h"
#include "engine/value/engine_error.h"

namespace tabrook::sql {

namespace {

// Uses only the less-than operator and gives -1, 0 or 1. A NaN is neither less nor greater than
// anything, so it would come out as equal here; callers with doubles test for NaN first.
template <typename T>
int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool isWholeKind(Value::Kind k) {
    return k == Value::Kind::Boolean || k == Value::Kind::Byte || k == Value::Kind::Integer ||
           k == Value::Kind::Long;
}

// Widens to 64 bits so that whole numbers of different kinds compare exactly. True counts as -1,
// so it orders below False. The default branch reads a Long, so call this only after isWholeKind
// has said yes.
int64_t wholeValue(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Boolean:
            return v.asBoolean() ? -1 : 0;
        case Value::Kind::Byte:
            return v.asByte();
        case Value::Kind::Integer:
            return v.asInteger();
        default:
            return v.asLong();
    }
}

// Numbers of any kinds; NaN sorts before every other number.
int compareNumbers(const Value& a, const Value& b) {
    if (isWholeKind(a.kind()) && isWholeKind(b.kind()))
        return threeWay(wholeValue(a), wholeValue(b));
    // Two Currency values compare by their scaled integers, which is exact. Against any other kind
    // a Currency goes through double below.
    if (a.kind() == Value::Kind::Currency && b.kind() == Value::Kind::Currency)
        return threeWay(a.asCurrency().scaled, b.asCurrency().scaled);
    const double x = numberOf(a, "a comparison"), y = numberOf(b, "a comparison");
    // The tests are negated so that NaN becomes false and a real number true, and false orders
    // first: NaN against 5 gives threeWay(false, true), which is -1. Two NaNs are equal.
    if (std::isnan(x) || std::isnan(y)) return threeWay(!std::isnan(x), !std::isnan(y));
    return threeWay(x, y);
}

int compareBytes(const uint8_t* a, size_t na, const uint8_t* b, size_t nb) {
    // An empty value may have a null data pointer, which memcmp must not be given, so the call is
    // skipped and the lengths decide. When one value is a prefix of the other, the shorter comes
    // first.
    const int c = na && nb ? std::memcmp(a, b, std::min(na, nb)) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    return threeWay(na, nb);
}

// Does not return, which lets compareValues end with this call and no result.
[[noreturn]] void mismatch(const Value& a, const Value& b) {
    fail(err::CriteriaTypeMismatch, std::string("type mismatch in criteria: ") +
                                        dataTypeName(typeOfKind(a.kind())) + " compared with " +
                                        dataTypeName(typeOfKind(b.kind())));
}

// Text compared with a number or date: the text converts to the other side's kind.
int compareTextWithNumber(const Value& text, const Value& number, bool textOnLeft) {
    std::optional<double> converted;
    // For a date the text is read as a date first and as a plain number second. "1/2/2000" takes
    // the first way; "36526" has too many digits in a row for dateFromText and is compared as a
    // day number.
    if (number.kind() == Value::Kind::Date) {
        if (auto date = dateFromText(text.asText())) converted = date->days;
    }
    if (!converted) converted = numberFromWholeText(text.asText());
    if (!converted) {
        fail(err::CriteriaTypeMismatch, "type mismatch in criteria: \"" + text.asText() +
                                            "\" compared with " +
                                            dataTypeName(typeOfKind(number.kind())));
    }
    const int c = compareNumbers(Value::dbl(*converted), number);
    // The text was compared as the left side, so the sign turns when it stood on the right: 5
    // against "7" compares 7 with 5, gets 1 and returns -1.
    return textOnLeft ? c : -c;
}

// Ranks the kinds for sorting: Null, then all numbers and dates together, then text, binary and
// Guid.
int sortClass(Value::Kind k) {
    switch (k) {
        case Value::Kind::Null:
            return 0;
        case Value::Kind::Text:
            return 2;
        case Value::Kind::Binary:
            return 3;
        case Value::Kind::Guid:
            return 4;
        default:
            return 1;
    }
}

}  // namespace

// Null fits none of the pairs below and ends in the mismatch error, so callers must deal with Null
// before they come here.
int compareValues(const Value& a, const Value& b) {
    const bool aNumber = isNumberKind(a.kind()), bNumber = isNumberKind(b.kind());
    if (aNumber && bNumber) return compareNumbers(a, b);
    const bool aText = a.kind() == Value::Kind::Text, bText = b.kind() == Value::Kind::Text;
    if (aText && bText) return compareTextValues(a.asText(), b.asText());
    if (aText && bNumber) return compareTextWithNumber(a, b, true);
    if (bText && aNumber) return compareTextWithNumber(b, a, false);
    if (a.kind() == Value::Kind::Binary && b.kind() == Value::Kind::Binary) {
        const auto &x = a.asBinary(), &y = b.asBinary();
        return compareBytes(x.data(), x.size(), y.data(), y.size());
    }
    if (a.kind() == Value::Kind::Guid && b.kind() == Value::Kind::Guid)
        return compareBytes(a.asGuid().bytes.data(), 16, b.asGuid().bytes.data(), 16);
    mismatch(a, b);
}

// Values of different classes are ordered by class alone, so a mixed column sorts without a
// mismatch error and text is not converted: the number 99 comes before the text "10".
int compareForSort(const Value& a, const Value& b) {
    // The common case first: two values of one kind (a column against itself).
    if (a.kind() == b.kind()) {
        switch (a.kind()) {
            case Value::Kind::Null:
                return 0;
            case Value::Kind::Integer:
                return threeWay(a.asInteger(), b.asInteger());
            case Value::Kind::Long:
                return threeWay(a.asLong(), b.asLong());
            case Value::Kind::Text:
                return compareTextValues(a.asText(), b.asText());
            case Value::Kind::Double:
                // With a NaN the switch is left and compareNumbers places it. A direct threeWay
                // would call NaN equal to every number, which is no consistent order for a sort.
                if (!std::isnan(a.asDouble()) && !std::isnan(b.asDouble()))
                    return threeWay(a.asDouble(), b.asDouble());
                break;
            default:
                break;
        }
    }
    const int ca = sortClass(a.kind()), cb = sortClass(b.kind());
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
    return compareValues(a, b);
}

// Null counts as false. Text counts only if it reads as a number, so "0" is false and "-1" is
// true, while other text raises the mismatch error.
bool isTrue(const Value& condition) {
    switch (condition.kind()) {
        case Value::Kind::Null:
            return false;
        case Value::Kind::Boolean:
            return condition.asBoolean();
        case Value::Kind::Currency:
            return condition.asCurrency().scaled != 0;
        case Value::Kind::Text: {
            if (auto number = numberFromWholeText(condition.asText())) return *number != 0;
            fail(err::CriteriaTypeMismatch,
                 "type mismatch in criteria: \"" + condition.asText() + "\" is not a condition");
        }
        case Value::Kind::Binary:
        case Value::Kind::Guid:
            fail(err::CriteriaTypeMismatch, std::string("type mismatch in criteria: ") +
                                                dataTypeName(typeOfKind(condition.kind())) +
                                                " data is not a condition");
        default:
            // Boolean, Currency and Text have been handled, so the remaining number kinds and
            // dates arrive here. NaN differs from 0 and so counts as true.
            return numberOf(condition, "a condition") != 0;
    }
}

}  // namespace tabrook::sql
