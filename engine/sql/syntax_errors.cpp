// Messages of syntax errors, and the data type names of CREATE TABLE and PARAMETERS.
#include "engine/sql/syntax_errors.h"

#include "engine/sql/lexer.h"

namespace tabrook::sql {

namespace {

// Builds the text of a syntax error from its number and place, and looks up a data type by its SQL
// name. syntaxMessage takes its opening words from clauseOf, adds the caller's detail, then names
// either the end of the statement or a position with an excerpt. The number itself does not appear
// in the text, so whoever reports the error must carry it separately. typeFromName works apart
// from these two and searches a constant table.
const char* clauseOf(int code) {
    // Case labels must differ in value: constants that share a number, as kNotSupported and
    // kOtherDatabase share 3251, could not both have a case here.
    switch (code) {
        case kSyntaxInExpression:
            return "syntax error in expression";
        case kSyntaxInFrom:
            return "syntax error in FROM clause";
        case kSyntaxInInsert:
            return "syntax error in INSERT INTO statement";
        case kSyntaxInUpdate:
            return "syntax error in UPDATE statement";
        case kSyntaxInDelete:
            return "syntax error in DELETE statement";
        case kSyntaxInSelect:
            return "syntax error in SELECT statement";
        case kSyntaxInOrderBy:
            return "syntax error in ORDER BY clause";
        case kSyntaxInGroupBy:
            return "syntax error in GROUP BY clause";
        case kSyntaxInJoin:
            return "syntax error in JOIN operation";
        case kSyntaxInParameters:
            return "syntax error in PARAMETERS declaration";
        case kSyntaxInCreateTable:
            return "syntax error in CREATE TABLE statement";
        case kSyntaxInCreateIndex:
            return "syntax error in CREATE INDEX statement";
        case kSyntaxInConstraint:
            return "syntax error in CONSTRAINT clause";
        case kSyntaxInAlterTable:
            return "syntax error in ALTER TABLE statement";
        case kSyntaxInDrop:
            return "syntax error in DROP TABLE or DROP INDEX";
        case kNotAStatement:
            return "not an SQL statement";
        case kSyntaxInTransform:
            return "syntax error in TRANSFORM statement";
        case kTextAfterEnd:
            return "characters found after the end of the SQL statement";
        // Numbers without a case of their own, such as kTooFewParameters, get the bare phrase. The
        // result is therefore never null, which syntaxMessage needs because it makes a std::string
        // of it.
        default:
            return "syntax error";
    }
}

}  // namespace

// `pos` counts bytes from 0 and must not exceed sql.size() unless `atEnd` is set, as substr throws
// std::out_of_range beyond that. With `atEnd`, neither `sql` nor `pos` is read.
std::string syntaxMessage(int code, const std::string& what, std::string_view sql, size_t pos,
                          bool atEnd) {
    std::string text = std::string(clauseOf(code)) + ": " + what;
    if (atEnd) return text + " at the end of the statement";
    // The message counts from 1: in "SELECT FROM t" the word FROM has `pos` 7 and is shown as
    // position 8.
    text += " at position " + std::to_string(pos + 1);
    std::string near(sql.substr(pos, 20));
    // The dots appear only if text remains after the excerpt: with `pos` 5, a statement of 25
    // bytes ends exactly with it and gets none, one of 26 bytes does. substr itself shortens the
    // excerpt near the end.
    if (pos + 20 < sql.size()) near += "...";
    return text + " (near \"" + near + "\")";
}

// The whole name must match, in upper or lower case, so a length such as the (20) of VARCHAR(20)
// must be split off before the call.
std::optional<TypeName> typeFromName(std::string_view name) {
    struct Entry {
        const char* name;
        TypeName type;
    };
    // Each entry gives the type, its default size and whether it is a counter. INTEGER and INT
    // mean Long, while SHORT, SMALLINT and INTEGER2 mean Integer. The binary names carry 255 as
    // the text names do, and the two counter names are Long columns with the flag set.
    static const Entry entries[] = {
        {"TEXT", {DataType::Text, 255, false}},
        {"CHAR", {DataType::Text, 255, false}},
        {"VARCHAR", {DataType::Text, 255, false}},
        {"STRING", {DataType::Text, 255, false}},
        {"ALPHANUMERIC", {DataType::Text, 255, false}},
        {"MEMO", {DataType::Memo, 0, false}},
        {"LONGTEXT", {DataType::Memo, 0, false}},
        {"NOTE", {DataType::Memo, 0, false}},
        {"LONGCHAR", {DataType::Memo, 0, false}},
        {"BYTE", {DataType::Byte, 0, false}},
        {"INTEGER1", {DataType::Byte, 0, false}},
        {"SHORT", {DataType::Integer, 0, false}},
        {"SMALLINT", {DataType::Integer, 0, false}},
        {"INTEGER2", {DataType::Integer, 0, false}},
        {"INTEGER", {DataType::Long, 0, false}},
        {"INT", {DataType::Long, 0, false}},
        {"LONG", {DataType::Long, 0, false}},
        {"INTEGER4", {DataType::Long, 0, false}},
        {"COUNTER", {DataType::Long, 0, true}},
        {"AUTOINCREMENT", {DataType::Long, 0, true}},
        {"CURRENCY", {DataType::Currency, 0, false}},
        {"MONEY", {DataType::Currency, 0, false}},
        {"SINGLE", {DataType::Single, 0, false}},
        {"REAL", {DataType::Single, 0, false}},
        {"FLOAT4", {DataType::Single, 0, false}},
        {"IEEESINGLE", {DataType::Single, 0, false}},
        {"DOUBLE", {DataType::Double, 0, false}},
        {"FLOAT", {DataType::Double, 0, false}},
        {"FLOAT8", {DataType::Double, 0, false}},
        {"NUMBER", {DataType::Double, 0, false}},
        {"NUMERIC", {DataType::Double, 0, false}},
        {"IEEEDOUBLE", {DataType::Double, 0, false}},
        {"DATETIME", {DataType::Date, 0, false}},
        {"DATE", {DataType::Date, 0, false}},
        {"TIME", {DataType::Date, 0, false}},
        {"TIMESTAMP", {DataType::Date, 0, false}},
        {"BIT", {DataType::Boolean, 0, false}},
        {"YESNO", {DataType::Boolean, 0, false}},
        {"LOGICAL", {DataType::Boolean, 0, false}},
        {"LOGICAL1", {DataType::Boolean, 0, false}},
        {"BOOLEAN", {DataType::Boolean, 0, false}},
        {"LONGBINARY", {DataType::LongBinary, 0, false}},
        {"OLEOBJECT", {DataType::LongBinary, 0, false}},
        {"GENERAL", {DataType::LongBinary, 0, false}},
        {"IMAGE", {DataType::LongBinary, 0, false}},
        {"BINARY", {DataType::Binary, 255, false}},
        {"VARBINARY", {DataType::Binary, 255, false}},
        {"GUID", {DataType::Guid, 0, false}},
    };
    // The first match wins, so a name entered twice would only ever give its earlier entry;
    // otherwise the order has no effect.
    for (const Entry& e : entries)
        if (equalsIgnoreCase(e.name, name)) return e.type;
    // An unknown name is no error here; the caller decides what it means.
    return std::nullopt;
}

}  // namespace tabrook::sql
