// Recursive-descent parsing of Jet SQL statements. Operator precedence, from the loosest: Imp,
// Eqv, Xor, Or, And, Not, comparisons (= <> < <= > >= Like Between In Is), &, + -, Mod, \, * /,
// unary -, ^.
#include "engine/sql/parser.h"

#include <cmath>
#include <cstdlib>

#include "engine/sql/expr/operators.h"
#include "engine/sql/lexer.h"
#include "engine/sql/syntax_errors.h"
#include "engine/value/date_time.h"
#include "engine/value/engine_error.h"

namespace tabrook::sql {
namespace {

using K = Token::Kind;

// Builds a statement tree by recursive descent over a token vector that the constructor fills
// before parsing starts. statement() picks a method by the opening words; that method calls the
// table, constraint and expression methods, and a sub-query leads from these back into select().
// They share the cursor i_ and code_, the error number that fail() throws, so code_ has to be set
// before the step it describes and set again after a call that changes it. Errors leave as
// exceptions, with no recovery or partial result.
class Parser {
  public:
    Parser(std::string_view sql) : sql_(sql), tokens_(tokenize(sql)) {}

    Statement statement();

  private:
    // Looking past the end yields the End token, which is last, so peek(1) and peek(2) need no
    // bounds test. The reference points into tokens_, which does not change after construction, so
    // callers may keep it while i_ moves on.
    const Token& peek(size_t ahead = 0) const {
        return tokens_[std::min(i_ + ahead, tokens_.size() - 1)];
    }
    // The cursor stops on End instead of passing it, so tokens_[i_] stays in range however often
    // this is called.
    const Token& next() { return tokens_[i_ < tokens_.size() - 1 ? i_++ : i_]; }
    // On a mismatch the cursor stays put, so callers can try alternatives in turn. The plain ++i_
    // cannot run off the vector, because End is not a Name and so does not match a word.
    bool accept(std::string_view word) {
        if (!peek().is(word)) return false;
        ++i_;
        return true;
    }
    bool acceptSymbol(std::string_view s) {
        if (!peek().isSymbol(s)) return false;
        ++i_;
        return true;
    }
    [[noreturn]] void fail(const std::string& what) const { fail(what, peek()); }
    // The number thrown is whatever code_ holds at this moment. Pass `at` when the cursor has
    // already moved past the token to blame; the shorter form blames the current one.
    [[noreturn]] void fail(const std::string& what, const Token& at) const {
        throw EngineError(code_, syntaxMessage(code_, what, sql_, at.pos, at.kind == K::End));
    }
    void expect(std::string_view word) {
        if (!accept(word)) fail("expected " + upper(word));
    }
    void expectSymbol(std::string_view s) {
        if (!acceptSymbol(s)) fail("expected \"" + std::string(s) + "\"");
    }
    std::string name(const char* what);
    bool atName() const { return peek().kind == K::Name || peek().kind == K::BracketName; }
    bool isReserved(const Token& t) const;
    void refuseOtherFile();

    SelectPtr select();
    SelectPtr selectCore();
    SelectPtr transform();
    std::vector<FromPtr> fromList();
    FromPtr fromJoin();
    FromPtr fromPrimary();
    std::string alias();
    std::vector<OrderItem> orderBy();

    // The entry for a complete expression, starting at the loosest operator. Its Nesting guard
    // adds up with those in notExpr() and unary(), so a pair of round brackets costs three levels:
    // 99 nested pairs use 3 + 99 * 3 = 300, and one more pair is refused.
    ExprPtr expr() {
        const Nesting nesting(*this);
        return impExpr();
    }
    ExprPtr impExpr();
    ExprPtr eqvExpr();
    ExprPtr xorExpr();
    ExprPtr orExpr();
    ExprPtr andExpr();
    ExprPtr notExpr();
    ExprPtr comparison();
    ExprPtr concat();
    ExprPtr additive();
    ExprPtr modExpr();
    ExprPtr intDivide();
    ExprPtr multiplicative();
    ExprPtr unary();
    ExprPtr power();
    ExprPtr primary();
    ExprPtr binary(BinaryOp op, ExprPtr a, ExprPtr b, size_t pos);
    void finish(Expr& e, size_t start) const;

    InsertStmt insert();
    UpdateStmt update();
    DeleteStmt deleteStmt();
    CreateTableStmt createTable();
    CreateIndexStmt createIndex(bool unique);
    AlterTableStmt alterTable();
    DropStmt drop();
    ColumnDef columnDef();
    void columnConstraints(const ColumnDef& column, std::vector<ConstraintDef>& out);
    ConstraintDef tableConstraint();
    std::vector<std::string> nameList();
    std::vector<Parameter> parameters();

    // Each level of nesting (brackets, NOT, signs) costs the parser and the later stages stack:
    // a statement nested deeper than kMaxNesting is refused as a syntax error.
    static constexpr int kMaxNesting = 300;
    // Holds one level for the life of a scope, and the destructor gives it back on return or
    // exception. If the constructor itself throws, its destructor does not run and depth_ stays
    // raised, which has no effect because the exception also ends the parse.
    struct Nesting {
        explicit Nesting(Parser& parser) : p(parser) {
            if (++p.depth_ > kMaxNesting) p.fail("the expression is nested too deeply");
        }
        ~Nesting() { --p.depth_; }
        Parser& p;
    };
    int depth_ = 0;

    // A view, not a copy: the caller's text must outlive the Parser, since fail() and finish()
    // still read it during the parse.
    std::string_view sql_;
    std::vector<Token> tokens_;
    size_t i_ = 0;
    int code_ = kSyntaxInExpression;
    size_t prevEnd_ = 0;
};

// Bracketed names pass as unreserved. The list also decides where an optional alias may not begin:
// because LEFT is in it, FROM a LEFT JOIN b does not take LEFT as the alias of a. A new clause
// word that can follow a table name belongs here for the same reason.
bool Parser::isReserved(const Token& t) const {
    static const char* const words[] = {
        "SELECT",      "FROM",  "WHERE",  "GROUP", "HAVING", "ORDER",   "UNION",     "INTO",
        "ON",          "INNER", "LEFT",   "RIGHT", "JOIN",   "AND",     "OR",        "NOT",
        "AS",          "BY",    "IN",     "IS",    "LIKE",   "BETWEEN", "XOR",       "EQV",
        "IMP",         "MOD",   "VALUES", "SET",   "WITH",   "PIVOT",   "TRANSFORM", "DISTINCT",
        "DISTINCTROW", "TOP",   "OUTER",  "ALL",   "ANY",    "SOME",    "EXISTS",    "PARAMETERS"};
    if (t.kind != K::Name) return false;
    for (const char* w : words)
        if (t.is(w)) return true;
    return false;
}

// A reserved word is accepted only in brackets: [Order] is a name, Order is an error. On failure
// the token is not consumed, so the message points at it.
std::string Parser::name(const char* what) {
    const Token& t = peek();
    if (t.kind == K::BracketName) {
        ++i_;
        return t.text;
    }
    if (t.kind == K::Name && !isReserved(t)) {
        ++i_;
        return t.text;
    }
    fail(std::string("expected ") + what);
}

// Looks two tokens ahead and consumes none. The second token matters: IN followed by a text or a
// bracketed name is a file, while IN followed by "(" does not match and is left to the caller.
void Parser::refuseOtherFile() {
    if (peek().is("IN") && (peek(1).kind == K::Text || peek(1).kind == K::BracketName))
        throw EngineError(kOtherDatabase, "the statement names another database file (IN " +
                                              peek(1).text +
                                              "): only the open database can be used");
}

// ---- statements ----

Statement Parser::statement() {
    Statement st;
    if (peek().is("PARAMETERS")) {
        // The semicolon that closes the PARAMETERS clause is consumed by parameters(), so `first`
        // below is the opening token of the statement proper.
        ++i_;
        st.parameters = parameters();
    }
    const Token& first = peek();
    if (first.is("SELECT") || first.isSymbol("(")) {
        st.body = select();
    } else if (first.is("INSERT")) {
        st.body = insert();
    } else if (first.is("UPDATE")) {
        st.body = update();
    } else if (first.is("DELETE")) {
        st.body = deleteStmt();
    } else if (first.is("CREATE")) {
        // CREATE is consumed here, unlike the other opening words, which their own methods expect
        // again. The word after it picks both the method and the error number, so createTable()
        // and createIndex() start at the name.
        ++i_;
        code_ = kSyntaxInCreateTable;
        if (accept("TABLE"))
            st.body = createTable();
        else if (accept("UNIQUE")) {
            code_ = kSyntaxInCreateIndex;
            expect("INDEX");
            st.body = createIndex(true);
        } else if (accept("INDEX")) {
            code_ = kSyntaxInCreateIndex;
            st.body = createIndex(false);
        } else {
            code_ = kNotAStatement;
            fail("CREATE must be followed by TABLE, INDEX or UNIQUE INDEX");
        }
    } else if (first.is("ALTER")) {
        st.body = alterTable();
    } else if (first.is("DROP")) {
        st.body = drop();
    } else if (first.is("TRANSFORM")) {
        st.body = transform();
    } else {
        code_ = kNotAStatement;
        fail(
            "the text does not begin with SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, DROP or "
            "PARAMETERS",
            first);
    }
    // One closing semicolon is optional. Whatever stands after it is an error, so a second
    // statement in the same text is refused and not silently dropped.
    acceptSymbol(";");
    if (peek().kind != K::End) {
        code_ = kTextAfterEnd;
        fail("unexpected text after the end of the statement");
    }
    return st;
}

std::vector<Parameter> Parser::parameters() {
    code_ = kSyntaxInParameters;
    std::vector<Parameter> out;
    do {
        Parameter p;
        p.name = name("a parameter name");
        const Token& t = peek();
        if (!atName()) fail("expected the parameter's type");
        ++i_;
        const auto type = typeFromName(t.text);
        // t still refers to the type's token although the cursor has moved on, so the error points
        // at the unknown type and not at what follows it.
        if (!type) fail("\"" + t.text + "\" is not a data type", t);
        p.type = type->type;
        // The size is checked for form and then dropped: Text and Text (50) give the same
        // Parameter.
        if (acceptSymbol("(")) {
            if (peek().kind != K::Number) fail("expected a size");
            ++i_;
            expectSymbol(")");
        }
        out.push_back(std::move(p));
    } while (acceptSymbol(","));
    expectSymbol(";");
    code_ = kSyntaxInExpression;
    return out;
}

SelectPtr Parser::select() {
    SelectPtr first = selectCore();
    // Members are chained through unionNext, and unionAll sits on the member before the operator:
    // in A UNION ALL B UNION C it is true on A and false on B. `last` is a raw pointer; the chain
    // hanging from `first` keeps its target alive.
    SelectStmt* last = first.get();
    while (peek().is("UNION")) {
        ++i_;
        const bool all = accept("ALL");
        SelectPtr nextSelect = selectCore();
        last->unionNext = nextSelect;
        last->unionAll = all;
        last = nextSelect.get();
    }
    // ORDER BY is read once, after the last member, and stored on the first one, so whoever reads
    // the chain finds the order of the whole union at its head.
    if (peek().is("ORDER")) {
        code_ = kSyntaxInOrderBy;
        ++i_;
        expect("BY");
        first->orderBy = orderBy();
    }
    // WITH OWNERACCESS OPTION is checked word by word and leaves no trace in the tree.
    if (accept("WITH")) {
        expect("OWNERACCESS");
        expect("OPTION");
    }
    return first;
}

SelectPtr Parser::transform() {
    // The crosstab becomes additions to the SelectStmt in its middle: select() parses that part
    // and stops at PIVOT, which fromList() allows after the tables. code_ is set before each part
    // because the calls in between leave their own number behind.
    code_ = kSyntaxInTransform;
    expect("TRANSFORM");
    code_ = kSyntaxInExpression;
    ExprPtr value = expr();
    code_ = kSyntaxInTransform;
    if (!peek().is("SELECT")) fail("expected the SELECT of the crosstab");
    SelectPtr s = select();
    s->transform = value;
    code_ = kSyntaxInTransform;
    expect("PIVOT");
    code_ = kSyntaxInExpression;
    s->pivot = concat();  // not a comparison: IN after it is the list of columns
    if (accept("IN")) {
        expectSymbol("(");
        do s->pivotIn.push_back(expr());
        while (acceptSymbol(","));
        expectSymbol(")");
    }
    if (s->groupBy.empty()) {
        code_ = kSyntaxInTransform;
        fail("a crosstab needs GROUP BY before PIVOT");
    }
    return s;
}

SelectPtr Parser::selectCore() {
    if (acceptSymbol("(")) {  // a parenthesised member of a UNION
        // This calls select() and not selectCore(), so the brackets may hold a whole UNION chain
        // with its own ORDER BY.
        SelectPtr inner = select();
        expectSymbol(")");
        return inner;
    }
    code_ = kSyntaxInSelect;
    auto s = std::make_shared<SelectStmt>();
    s->pos = peek().pos;
    expect("SELECT");
    // Words are compared whole, so DISTINCT does not match DISTINCTROW. DISTINCTROW and ALL are
    // consumed without setting a field, which makes them equal to a plain SELECT here.
    if (accept("DISTINCT"))
        s->distinct = true;
    else if (accept("DISTINCTROW")) {
    } else
        accept("ALL");
    if (accept("TOP")) {
        const Token& t = peek();
        if (t.kind != K::Number) fail("TOP needs a number");
        ++i_;
        s->top = std::strtod(t.text.c_str(), nullptr);
        if (accept("PERCENT")) s->topPercent = true;
    }
    code_ = kSyntaxInExpression;
    do {
        SelectItem item;
        // Both star forms are tested before expr(), because primary() takes a dot only when a name
        // follows and would refuse a leading *. For T.* the name is consumed by next() and the dot
        // and star by i_ += 2.
        if (acceptSymbol("*")) {
            item.star = true;
        } else if (atName() && (peek(1).isSymbol(".") || peek(1).isSymbol("!")) &&
                   peek(2).isSymbol("*")) {
            item.star = true;
            item.starQualifier = next().text;
            i_ += 2;
        } else {
            item.expr = expr();
            // Without AS, only a bracketed name is taken as the alias: SELECT a [b] names the
            // column b, while in SELECT a b the word b is left over and ends in an error.
            if (accept("AS"))
                item.alias = name("a column name after AS");
            else if (peek().kind == K::BracketName)
                item.alias = next().text;
        }
        s->items.push_back(std::move(item));
    } while (acceptSymbol(","));
    if (accept("INTO")) {
        code_ = kSyntaxInSelect;
        s->into = name("the name of the new table");
        refuseOtherFile();
    }
    // FROM is optional, so SELECT 1 parses and leaves `from` empty.
    if (accept("FROM")) s->from = fromList();
    code_ = kSyntaxInExpression;
    if (accept("WHERE")) s->where = expr();
    if (peek().is("GROUP")) {
        ++i_;
        code_ = kSyntaxInGroupBy;
        expect("BY");
        code_ = kSyntaxInExpression;
        do s->groupBy.push_back(expr());
        while (acceptSymbol(","));
    }
    // Tested outside the GROUP BY block, so HAVING parses with or without grouping.
    if (accept("HAVING")) s->having = expr();
    return s;
}

std::vector<OrderItem> Parser::orderBy() {
    std::vector<OrderItem> out;
    do {
        OrderItem item;
        // The number changes twice per item: faults inside the expression are reported as
        // expression errors, those after it as ORDER BY errors.
        code_ = kSyntaxInExpression;
        item.expr = expr();
        code_ = kSyntaxInOrderBy;
        if (accept("DESC"))
            item.descending = true;
        else
            accept("ASC");
        out.push_back(std::move(item));
    } while (acceptSymbol(","));
    return out;
}

std::vector<FromPtr> Parser::fromList() {
    code_ = kSyntaxInFrom;
    std::vector<FromPtr> out;
    do out.push_back(fromJoin());
    while (acceptSymbol(","));
    refuseOtherFile();
    const Token& t = peek();
    static const char* const follow[] = {"WHERE", "GROUP", "HAVING", "ORDER",
                                         "UNION", "WITH",  "PIVOT",  "SET"};
    // A token that cannot follow the tables is reported here as a FROM error. In FROM a b c the
    // name b becomes the alias of a, and c fails this test. The closing bracket is allowed for
    // sub-queries, so a new clause after FROM has to be added to `follow`.
    bool fits = t.kind == K::End || t.isSymbol(";") || t.isSymbol(")");
    for (const char* w : follow) fits = fits || t.is(w);
    if (!fits) fail("unexpected \"" + t.text + "\" after the tables");
    return out;
}

FromPtr Parser::fromJoin() {
    // Joins group to the left: a INNER JOIN b ON x LEFT JOIN c ON y becomes a Left join whose left
    // side is the join of a and b. The right side is read by fromPrimary(), so a join there needs
    // brackets.
    FromPtr left = fromPrimary();
    while (true) {
        FromItem::JoinType type;
        const size_t pos = peek().pos;
        if (accept("INNER"))
            type = FromItem::JoinType::Inner;
        else if (accept("LEFT"))
            type = FromItem::JoinType::Left, accept("OUTER");
        else if (accept("RIGHT"))
            type = FromItem::JoinType::Right, accept("OUTER");
        else if (peek().is("JOIN")) {
            // Without this branch the loop would end at a bare JOIN and the caller would report it
            // merely as an unexpected word.
            code_ = kSyntaxInJoin;
            fail("JOIN must be INNER JOIN, LEFT JOIN or RIGHT JOIN");
        } else
            break;
        code_ = kSyntaxInJoin;
        expect("JOIN");
        code_ = kSyntaxInFrom;
        FromPtr right = fromPrimary();
        code_ = kSyntaxInJoin;
        expect("ON");
        code_ = kSyntaxInJoin;
        auto join = std::make_shared<FromItem>();
        join->kind = FromItem::Kind::Join;
        join->join = type;
        join->left = left;
        join->right = right;
        join->pos = pos;
        // The condition is a full expression, so it runs until a token that cannot continue it,
        // such as the next INNER or WHERE. code_ is then put back, because a nested select() may
        // have changed it.
        join->on = expr();
        code_ = kSyntaxInFrom;
        left = join;
    }
    return left;
}

// An empty string means no alias. Without AS, a reserved word is left in place for the caller,
// which is how FROM t WHERE and UPDATE t SET keep their next clause.
std::string Parser::alias() {
    if (accept("AS")) return name("an alias after AS");
    if (atName() && !isReserved(peek())) return next().text;
    return {};
}

FromPtr Parser::fromPrimary() {
    auto item = std::make_shared<FromItem>();
    item->pos = peek().pos;
    if (acceptSymbol("(")) {
        // SELECT straight after the bracket makes it a sub-query, which may have an alias. Other
        // brackets just group, as in (a INNER JOIN b ON x) LEFT JOIN c: the inner item is returned
        // as it is, without an alias, and the new `item` is discarded.
        if (peek().is("SELECT")) {
            // select() moves code_ through its own clauses, so the caller's number is restored
            // before the closing bracket is checked.
            const int saved = code_;
            item->kind = FromItem::Kind::Subquery;
            item->subquery = select();
            code_ = saved;
            expectSymbol(")");
            item->alias = alias();
            return item;
        }
        FromPtr inner = fromJoin();
        expectSymbol(")");
        return inner;
    }
    item->table = name("a table name");
    if (peek().isSymbol(".") && (peek(1).kind == K::Name || peek(1).kind == K::BracketName)) {
        // [connect string].table or database.table: another file
        throw EngineError(
            kOtherDatabase,
            "\"" + item->table + "." + peek(1).text +
                "\" names a table of another database: only the open database can be used");
    }
    refuseOtherFile();
    item->alias = alias();
    // Checked before and after the alias, since IN with a file name may follow either the table or
    // its alias.
    refuseOtherFile();
    return item;
}

InsertStmt Parser::insert() {
    code_ = kSyntaxInInsert;
    InsertStmt st;
    expect("INSERT");
    expect("INTO");
    st.table = name("the table to insert into");
    refuseOtherFile();
    // `columns` stays empty when the statement lists no fields, so empty means that none were
    // named.
    if (acceptSymbol("(")) {
        st.columns = nameList();
        expectSymbol(")");
    }
    if (accept("VALUES")) {
        expectSymbol("(");
        code_ = kSyntaxInExpression;
        do st.values.push_back(expr());
        while (acceptSymbol(","));
        code_ = kSyntaxInInsert;
        expectSymbol(")");
    } else if (peek().is("SELECT") || peek().isSymbol("(")) {
        st.select = select();
    } else {
        fail("expected VALUES or SELECT");
    }
    return st;
}

std::vector<std::string> Parser::nameList() {
    std::vector<std::string> out;
    do {
        std::string n = name("a field name");
        // A qualifier is accepted and then overwritten: T.a leaves a in the list.
        if (acceptSymbol(".") || acceptSymbol("!")) n = name("a field name");
        out.push_back(std::move(n));
    } while (acceptSymbol(","));
    return out;
}

UpdateStmt Parser::update() {
    code_ = kSyntaxInUpdate;
    UpdateStmt st;
    expect("UPDATE");
    do {  // the tables, joined or listed with commas
        code_ = kSyntaxInUpdate;
        st.from.push_back(fromJoin());
    } while (acceptSymbol(","));
    code_ = kSyntaxInUpdate;
    refuseOtherFile();
    expect("SET");
    do {
        code_ = kSyntaxInUpdate;
        const size_t start = peek().pos;
        // The target is built by hand because expr() would read a = 1 as a comparison. The value
        // after the "=" is a full expression, so SET a = b = 1 assigns the result of comparing b
        // with 1.
        auto column = std::make_shared<Expr>();
        column->kind = ExprKind::Column;
        column->pos = start;
        column->name = name("a field name to set");
        if (acceptSymbol(".") || acceptSymbol("!")) {
            column->qualifier = column->name;
            column->name = name("a field name to set");
        }
        expectSymbol("=");
        code_ = kSyntaxInExpression;
        st.sets.emplace_back(column, expr());
    } while (acceptSymbol(","));
    code_ = kSyntaxInExpression;
    if (accept("WHERE")) st.where = expr();
    return st;
}

DeleteStmt Parser::deleteStmt() {
    code_ = kSyntaxInDelete;
    DeleteStmt st;
    expect("DELETE");
    // Three forms pass: DELETE FROM, DELETE * FROM and DELETE T.* FROM. Just the last sets
    // `target`. FROM is tested apart from other names because name() would refuse it as reserved.
    if (acceptSymbol("*")) {
    } else if (atName() && !peek().is("FROM")) {
        st.target = name("a table name");
        if (!(acceptSymbol(".") || acceptSymbol("!")) || !acceptSymbol("*"))
            fail("expected T.* after DELETE");
    }
    expect("FROM");
    st.from = fromList();
    code_ = kSyntaxInExpression;
    if (accept("WHERE")) st.where = expr();
    return st;
}

ColumnDef Parser::columnDef() {
    ColumnDef c;
    c.pos = peek().pos;
    c.name = name("a field name");
    const Token& t = peek();
    if (!atName()) fail("expected the data type of field \"" + c.name + "\"");
    ++i_;
    const auto type = typeFromName(t.text);
    if (!type) fail("\"" + t.text + "\" is not a data type", t);
    c.type = type->type;
    c.counter = type->counter;
    // The type's default size stands unless a bracketed number replaces it: Text (20) gives 20.
    // One number is read, and then the bracket must close.
    c.size = type->defaultSize;
    if (acceptSymbol("(")) {
        const Token& n = peek();
        if (n.kind != K::Number) fail("expected a size");
        ++i_;
        c.size = std::atoi(n.text.c_str());
        expectSymbol(")");
    }
    return c;
}

// Reads the constraints written after a column until a word that starts none, appending each with
// that one column: id LONG NOT NULL PRIMARY KEY adds two entries. They go into the same list as
// table constraints, so later stages see one form.
void Parser::columnConstraints(const ColumnDef& column, std::vector<ConstraintDef>& out) {
    while (true) {
        if (accept("NOT")) {
            expect("NULL");
            // The braces fill ConstraintDef by position, so reordering its members would change
            // what is stored here. The empty name marks a constraint written without one.
            out.push_back({"", ConstraintDef::Kind::NotNull, {column.name}, {}, {}});
            continue;
        }
        if (!peek().is("CONSTRAINT") && !peek().is("PRIMARY") && !peek().is("UNIQUE") &&
            !peek().is("REFERENCES"))
            return;
        // Both CREATE TABLE and ALTER TABLE come through here, so the caller's number is saved and
        // put back after each constraint.
        const int saved = code_;
        code_ = kSyntaxInConstraint;
        ConstraintDef c;
        if (accept("CONSTRAINT")) c.name = name("a constraint name");
        c.columns = {column.name};
        if (accept("PRIMARY")) {
            expect("KEY");
            c.kind = ConstraintDef::Kind::PrimaryKey;
        } else if (accept("UNIQUE")) {
            c.kind = ConstraintDef::Kind::Unique;
        } else if (accept("REFERENCES")) {
            c.kind = ConstraintDef::Kind::ForeignKey;
            c.refTable = name("the referenced table");
            // The column list is optional after REFERENCES; without it refColumns stays empty.
            if (acceptSymbol("(")) {
                c.refColumns = nameList();
                expectSymbol(")");
            }
        } else {
            fail("expected PRIMARY KEY, UNIQUE or REFERENCES");
        }
        out.push_back(std::move(c));
        code_ = saved;
    }
}

// Unlike a constraint written on a column, this form requires a name and lists its own columns, so
// it can cover several. Only FOREIGN KEY goes on to REFERENCES. code_ is restored for the caller
// at the end.
ConstraintDef Parser::tableConstraint() {
    const int saved = code_;
    code_ = kSyntaxInConstraint;
    ConstraintDef c;
    expect("CONSTRAINT");
    c.name = name("a constraint name");
    if (accept("PRIMARY")) {
        expect("KEY");
        c.kind = ConstraintDef::Kind::PrimaryKey;
    } else if (accept("UNIQUE")) {
        c.kind = ConstraintDef::Kind::Unique;
    } else if (accept("FOREIGN")) {
        expect("KEY");
        c.kind = ConstraintDef::Kind::ForeignKey;
    } else {
        fail("expected PRIMARY KEY, UNIQUE or FOREIGN KEY");
    }
    expectSymbol("(");
    c.columns = nameList();
    expectSymbol(")");
    if (c.kind == ConstraintDef::Kind::ForeignKey) {
        expect("REFERENCES");
        c.refTable = name("the referenced table");
        if (acceptSymbol("(")) {
            c.refColumns = nameList();
            expectSymbol(")");
        }
    }
    code_ = saved;
    return c;
}

CreateTableStmt Parser::createTable() {
    CreateTableStmt st;
    st.table = name("the new table's name");
    refuseOtherFile();
    expectSymbol("(");
    do {
        if (peek().is("CONSTRAINT")) {
            st.constraints.push_back(tableConstraint());
            // In a do-while, `continue` jumps to the condition, so the comma is still consumed
            // before the next entry. Constraints and columns may therefore be mixed in any order.
            continue;
        }
        ColumnDef c = columnDef();
        columnConstraints(c, st.constraints);
        st.columns.push_back(std::move(c));
    } while (acceptSymbol(","));
    expectSymbol(")");
    return st;
}

CreateIndexStmt Parser::createIndex(bool unique) {
    CreateIndexStmt st;
    st.unique = unique;
    st.name = name("the index name");
    expect("ON");
    st.table = name("the table name");
    expectSymbol("(");
    do {
        std::string column = name("a field name");
        bool desc = false;
        if (accept("DESC"))
            desc = true;
        else
            accept("ASC");
        st.columns.emplace_back(std::move(column), desc);
    } while (acceptSymbol(","));
    expectSymbol(")");
    if (accept("WITH")) {
        // The do-while demands at least one option after WITH. Further ones follow without commas,
        // and the condition just looks at the word, leaving the consuming to the loop body.
        do {
            if (accept("PRIMARY"))
                st.primary = true;
            else if (accept("DISALLOW"))
                expect("NULL"), st.disallowNull = true;
            else if (accept("IGNORE"))
                expect("NULL"), st.ignoreNull = true;
            else
                fail("expected PRIMARY, DISALLOW NULL or IGNORE NULL");
        } while (true && (peek().is("PRIMARY") || peek().is("DISALLOW") || peek().is("IGNORE")));
    }
    return st;
}

AlterTableStmt Parser::alterTable() {
    code_ = kSyntaxInAlterTable;
    AlterTableStmt st;
    expect("ALTER");
    expect("TABLE");
    st.table = name("the table name");
    if (accept("ADD")) {
        if (peek().is("CONSTRAINT")) {
            st.action = AlterTableStmt::Action::AddConstraint;
            st.constraints.push_back(tableConstraint());
        } else {
            // The result is ignored because COLUMN is optional: ADD COLUMN x LONG and ADD x LONG
            // give the same statement. DROP below works alike.
            accept("COLUMN");
            st.action = AlterTableStmt::Action::AddColumn;
            st.column = columnDef();
            columnConstraints(st.column, st.constraints);
        }
    } else if (accept("DROP")) {
        if (accept("CONSTRAINT")) {
            st.action = AlterTableStmt::Action::DropConstraint;
            st.name = name("the constraint name");
        } else {
            accept("COLUMN");
            st.action = AlterTableStmt::Action::DropColumn;
            st.name = name("the field name");
        }
    } else {
        fail("expected ADD or DROP");
    }
    return st;
}

DropStmt Parser::drop() {
    code_ = kSyntaxInDrop;
    DropStmt st;
    expect("DROP");
    if (accept("TABLE")) {
        st.name = name("the table name");
    } else if (accept("INDEX")) {
        // With `index` set, `name` is the index and `table` its table; for DROP TABLE the table
        // itself is in `name` and `table` is not filled.
        st.index = true;
        st.name = name("the index name");
        expect("ON");
        st.table = name("the table name");
    } else {
        fail("expected TABLE or INDEX");
    }
    return st;
}

// ---- expressions ----

void Parser::finish(Expr& e, size_t start) const {
    // Must run when the cursor stands just behind the expression, since the text kept is the
    // source from `start` to the next token. For "a + b  , c" the comma is at offset 7, so "a + b
    // " is cut out and trimmed to "a + b", with the writer's own case and inner spacing.
    const size_t end = i_ > 0 ? tokens_[i_ - 1].pos : start;
    // the text up to the start of the next token, trimmed
    size_t stop = peek().kind == K::End ? sql_.size() : peek().pos;
    if (stop < end) stop = end;
    std::string text(sql_.substr(start, stop - start));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n'))
        text.pop_back();
    e.text = std::move(text);
}

ExprPtr Parser::binary(BinaryOp op, ExprPtr a, ExprPtr b, size_t pos) {
    auto e = std::make_shared<Expr>();
    e->kind = ExprKind::Binary;
    // `op` is a plain int that holds a BinaryOp here and a UnaryOp in nodes of kind Unary, so
    // check `kind` before casting it back.
    e->op = static_cast<int>(op);
    e->pos = pos;
    e->args = {std::move(a), std::move(b)};
    return e;
}

// Defines one precedence level. The operands come from the next tighter level, and the loop folds
// to the left: a - b - c becomes (a - b) - c. finish() runs after every fold with the same start,
// so each node's text reaches from the first operand to its own right one.
#define LEFT_ASSOC(fn, nextFn, cond, opOf)              \
    ExprPtr Parser::fn() {                              \
        const size_t start = peek().pos;                \
        ExprPtr left = nextFn();                        \
        while (cond) {                                  \
            const Token& t = next();                    \
            ExprPtr right = nextFn();                   \
            left = binary(opOf(t), left, right, t.pos); \
            finish(*left, start);                       \
        }                                               \
        return left;                                    \
    }

// Power is the fallback and not tested by name, so an operator added to a LEFT_ASSOC condition
// also needs its line here, or it would be built as Power.
static BinaryOp wordOp(const Token& t) {
    if (t.is("IMP")) return BinaryOp::Imp;
    if (t.is("EQV")) return BinaryOp::Eqv;
    if (t.is("XOR")) return BinaryOp::Xor;
    if (t.is("OR")) return BinaryOp::Or;
    if (t.is("AND")) return BinaryOp::And;
    if (t.is("MOD")) return BinaryOp::Mod;
    if (t.isSymbol("&")) return BinaryOp::Concat;
    if (t.isSymbol("+")) return BinaryOp::Add;
    if (t.isSymbol("-")) return BinaryOp::Subtract;
    if (t.isSymbol("\\")) return BinaryOp::IntDivide;
    if (t.isSymbol("*")) return BinaryOp::Multiply;
    if (t.isSymbol("/")) return BinaryOp::Divide;
    return BinaryOp::Power;
}

LEFT_ASSOC(impExpr, eqvExpr, peek().is("IMP"), wordOp)
LEFT_ASSOC(eqvExpr, xorExpr, peek().is("EQV"), wordOp)
LEFT_ASSOC(xorExpr, orExpr, peek().is("XOR"), wordOp)
LEFT_ASSOC(orExpr, andExpr, peek().is("OR"), wordOp)
LEFT_ASSOC(andExpr, notExpr, peek().is("AND"), wordOp)
LEFT_ASSOC(concat, additive, peek().isSymbol("&"), wordOp)
LEFT_ASSOC(additive, modExpr, peek().isSymbol("+") || peek().isSymbol("-"), wordOp)
LEFT_ASSOC(modExpr, intDivide, peek().is("MOD"), wordOp)
LEFT_ASSOC(intDivide, multiplicative, peek().isSymbol("\\"), wordOp)
LEFT_ASSOC(multiplicative, unary, peek().isSymbol("*") || peek().isSymbol("/"), wordOp)
LEFT_ASSOC(power, primary, peek().isSymbol("^"), wordOp)

ExprPtr Parser::notExpr() {
    // NOT binds looser than a comparison and tighter than AND: NOT a = b AND c is (NOT (a = b))
    // AND c. The operand is notExpr() again, so NOT NOT a works and each NOT adds a nesting level.
    const Nesting nesting(*this);
    const size_t start = peek().pos;
    if (peek().is("NOT")) {
        ++i_;
        auto e = std::make_shared<Expr>();
        e->kind = ExprKind::Unary;
        e->op = static_cast<int>(UnaryOp::Not);
        e->pos = start;
        e->args = {notExpr()};
        finish(*e, start);
        return e;
    }
    return comparison();
}

ExprPtr Parser::comparison() {
    const size_t start = peek().pos;
    ExprPtr left = concat();
    // The loop lets tests follow one another, grouping to the left: a = b = c compares the result
    // of a = b with c. Operands are read by concat(), so they stop before AND, OR and the next
    // comparison sign.
    while (true) {
        const Token& t = peek();
        std::optional<BinaryOp> op;
        if (t.isSymbol("="))
            op = BinaryOp::Equal;
        else if (t.isSymbol("<>"))
            op = BinaryOp::NotEqual;
        else if (t.isSymbol("<"))
            op = BinaryOp::Less;
        else if (t.isSymbol("<="))
            op = BinaryOp::LessEqual;
        else if (t.isSymbol(">"))
            op = BinaryOp::Greater;
        else if (t.isSymbol(">="))
            op = BinaryOp::GreaterEqual;
        if (op) {
            ++i_;
            if (peek().is("ANY") || peek().is("SOME") || peek().is("ALL")) {
                auto e = std::make_shared<Expr>();
                e->kind = ExprKind::Quantified;
                // ANY and SOME mean the same here: both leave `all` false. The comparison sign is
                // kept in `op`, and the left operand is the node's sole argument.
                e->all = next().is("ALL");
                e->op = static_cast<int>(*op);
                e->pos = t.pos;
                expectSymbol("(");
                if (!peek().is("SELECT")) fail("ANY, SOME and ALL need a sub-query");
                e->subquery = select();
                // select() leaves the number of its last clause in code_; what follows belongs to
                // the expression again.
                code_ = kSyntaxInExpression;
                expectSymbol(")");
                e->args = {left};
                left = e;
            } else {
                left = binary(*op, left, concat(), t.pos);
            }
            finish(*left, start);
            continue;
        }
        bool negated = false;
        // NOT is consumed only when the word after it makes it part of this test; otherwise the
        // loop ends with the cursor still on it.
        if (t.is("NOT") && (peek(1).is("LIKE") || peek(1).is("BETWEEN") || peek(1).is("IN"))) {
            negated = true;
            ++i_;
        }
        const Token& w = peek();
        if (w.is("LIKE")) {
            ++i_;
            left = binary(BinaryOp::Like, left, concat(), w.pos);
            // NOT LIKE becomes a Not node around the Like node, whereas BETWEEN, IN and IS carry
            // their negation in `negated`. Code that walks the tree has to handle both forms.
            if (negated) {
                auto n = std::make_shared<Expr>();
                n->kind = ExprKind::Unary;
                n->op = static_cast<int>(UnaryOp::Not);
                n->pos = w.pos;
                n->args = {left};
                left = n;
            }
        } else if (w.is("BETWEEN")) {
            ++i_;
            auto e = std::make_shared<Expr>();
            e->kind = ExprKind::Between;
            e->negated = negated;
            e->pos = w.pos;
            // The bounds must be read by concat() and not expr(): in x BETWEEN 1 AND 10 a full
            // expression would swallow 1 AND 10 as one operand. The arguments are stored as value,
            // low, high.
            ExprPtr low = concat();
            expect("AND");
            e->args = {left, low, concat()};
            left = e;
        } else if (w.is("IN")) {
            ++i_;
            auto e = std::make_shared<Expr>();
            e->negated = negated;
            e->pos = w.pos;
            expectSymbol("(");
            if (peek().is("SELECT")) {
                e->kind = ExprKind::InSelect;
                e->subquery = select();
                code_ = kSyntaxInExpression;
                e->args = {left};
            } else {
                // args[0] is the tested value and the list starts at args[1]. At least one entry
                // is needed, because expr() fails on a closing bracket.
                e->kind = ExprKind::InList;
                e->args = {left};
                do e->args.push_back(expr());
                while (acceptSymbol(","));
            }
            expectSymbol(")");
            left = e;
        } else if (w.is("IS")) {
            ++i_;
            auto e = std::make_shared<Expr>();
            e->kind = ExprKind::IsNull;
            e->pos = w.pos;
            e->negated = accept("NOT");
            expect("NULL");
            e->args = {left};
            left = e;
        } else {
            if (negated) --i_;
            break;
        }
        finish(*left, start);
    }
    return left;
}

ExprPtr Parser::unary() {
    const Nesting nesting(*this);
    const size_t start = peek().pos;
    if (peek().isSymbol("-") || peek().isSymbol("+")) {
        // A plus sign leaves no node: the operand is returned as it is, without the sign in its
        // text. The operand is unary() again, so signs can be stacked. Power binds tighter and
        // multiplication looser: -2 ^ 2 is -(2 ^ 2) and -a * b is (-a) * b.
        const bool minus = next().isSymbol("-");
        ExprPtr operand = unary();
        if (!minus) return operand;
        auto e = std::make_shared<Expr>();
        e->kind = ExprKind::Unary;
        e->op = static_cast<int>(UnaryOp::Negate);
        e->pos = start;
        e->args = {operand};
        finish(*e, start);
        return e;
    }
    return power();
}

ExprPtr Parser::primary() {
    const Token& t = peek();
    const size_t start = t.pos;
    // Literals set just `value` and NULL sets nothing at all, so they rely on the kind and value a
    // new Expr starts with. Changing those defaults would change what a literal means.
    auto e = std::make_shared<Expr>();
    e->pos = start;
    switch (t.kind) {
        case K::End:
            fail("the expression is incomplete");
        case K::Number: {
            ++i_;
            const double v = std::strtod(t.text.c_str(), nullptr);
            // The spelling and the size choose the type: 32767 is an integer, 32768 a longInt,
            // 2147483648 a dbl, and 1.0 or 1e3 a dbl despite being whole. A minus sign is not seen
            // here, since unary() handles it.
            const bool whole = t.text.find_first_of(".eE") == std::string::npos;
            if (whole && v <= 32767.0)
                e->value = Value::integer(static_cast<int16_t>(v));
            else if (whole && v <= 2147483647.0)
                e->value = Value::longInt(static_cast<int32_t>(v));
            else
                e->value = Value::dbl(v);
            break;
        }
        case K::Text:
            ++i_;
            e->value = Value::text(t.text);
            break;
        case K::Date:
            ++i_;
            e->value = parseDateLiteral(t.text, t.pos);
            break;
        case K::Symbol:
            if (t.isSymbol("(")) {
                ++i_;
                if (peek().is("SELECT")) {
                    e->kind = ExprKind::Subquery;
                    e->subquery = select();
                    code_ = kSyntaxInExpression;
                } else {
                    // The brackets get no node of their own: the inner expression replaces `e`,
                    // and finish() then widens its text to include them.
                    e = expr();
                }
                expectSymbol(")");
                finish(*e, start);
                return e;
            }
            fail("unexpected \"" + t.text + "\"");
        case K::Name:
        case K::BracketName: {
            if (t.kind == K::Name) {
                if (t.is("NULL")) {
                    ++i_;
                    break;
                }
                // These words must be tested before isReserved(), because ON is in that list and
                // would be refused as a value. A field with such a name has to be written in
                // brackets, which skips this whole block.
                if (t.is("TRUE") || t.is("FALSE") || t.is("YES") || t.is("NO") || t.is("ON") ||
                    t.is("OFF")) {
                    ++i_;
                    e->value = Value::boolean(t.is("TRUE") || t.is("YES") || t.is("ON"));
                    break;
                }
                if (t.is("EXISTS")) {
                    ++i_;
                    e->kind = ExprKind::Exists;
                    expectSymbol("(");
                    e->subquery = select();
                    code_ = kSyntaxInExpression;
                    expectSymbol(")");
                    break;
                }
                // LEFT and RIGHT are join words but also functions, so they pass when "(" follows,
                // as in LEFT(x, 3).
                if (isReserved(t) && !((t.is("LEFT") || t.is("RIGHT")) && peek(1).isSymbol("(")))
                    fail("unexpected \"" + t.text + "\"");
                if (peek(1).isSymbol("(")) {
                    ++i_;
                    ++i_;
                    e->kind = ExprKind::Call;
                    e->name = t.text;
                    // COUNT(*) gets its own kind because * is not an expression that expr() could
                    // read. Other calls gather their arguments, and empty brackets as in f() leave
                    // `args` empty.
                    if (equalsIgnoreCase(t.text, "COUNT") && peek().isSymbol("*")) {
                        ++i_;
                        e->kind = ExprKind::CountStar;
                    } else if (!peek().isSymbol(")")) {
                        if (accept("DISTINCT"))
                            fail("DISTINCT is not allowed inside an aggregate function");
                        do e->args.push_back(expr());
                        while (acceptSymbol(","));
                    }
                    expectSymbol(")");
                    break;
                }
            }
            ++i_;
            e->kind = ExprKind::Column;
            e->name = t.text;
            // One qualifier is read, after a dot or an exclamation mark: T.a and T![a b] both put
            // T in `qualifier`. A separator without a name behind it stays unconsumed for the
            // caller to judge.
            if ((peek().isSymbol(".") || peek().isSymbol("!")) &&
                (peek(1).kind == K::Name || peek(1).kind == K::BracketName)) {
                ++i_;
                e->qualifier = e->name;
                e->name = next().text;
            }
            break;
        }
        default:
            fail("unexpected text");
    }
    finish(*e, start);
    return e;
}

}  // namespace

// The Parser lives just for this call, so `sql` has to stay valid until it returns. Errors from
// tokenizing come out of the constructor as EngineError, before any parsing starts.
Statement parseStatement(std::string_view sql) {
    return Parser(sql).statement();
}

}  // namespace tabrook::sql
