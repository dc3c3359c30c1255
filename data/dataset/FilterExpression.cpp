/*
 * Compiles a filter condition text into a tree of TNode once, at construction, and evaluates that
 * tree for each record in Matches. TParser is a recursive-descent parser with one token of
 * lookahead. OR binds loosest, then AND, NOT, comparisons, '+' and terms. Field names become
 * TField pointers through the caller's resolver, and text literals compared with a field are
 * converted to the field's type at parse time. Evaluate walks the tree, reads field values through
 * the caller's TValueReader and applies three-valued logic, where only true keeps a record.
 * Literal LIKE patterns compile to a regular expression cached in the node.
 */
#include "data/dataset/FilterExpression.h"

#include "data/dataset/DatabaseError.h"
#include "data/dataset/Field.h"

#include <QRegularExpression>

#include <vector>

// The op decides which members count. Literal uses value, FieldRef uses field, and the rest use
// args: one for Not, IsNull, Upper and Lower, two for the binary operators.
struct TFilterExpression::TNode {
    enum TOp { Literal, FieldRef, Or, And, Not, Eq, Ne, Lt, Gt, Le, Ge, IsNull, Like, Concat, Upper, Lower };
    TOp op;
    TVariant value;
    const TField* field = nullptr;
    std::vector<std::unique_ptr<TNode>> args;
    // LIKE with a literal pattern compiles it once per case mode.
    mutable QRegularExpression likeRegex;
    // -1 means nothing is compiled yet. Otherwise it holds the case mode (0 or 1) that likeRegex
    // was compiled with.
    mutable int likeCaseMode = -1;
    // The literal pattern has no surrogates: case-sensitive matches of texts
    // without them need no regular expression.
    bool likePlain = false;
    // AND and OR: the right side can neither raise nor change anything, so
    // it need not be evaluated once the left side decides.
    bool rightPure = false;
};

namespace {

using TNode = TFilterExpression::TNode;

// True for any lone half of a surrogate pair as well as for full pairs.
bool HasSurrogates(QStringView text)
{
    for (QChar c : text)
        if (c.isSurrogate())
            return true;
    return false;
}
using TNodePtr = std::unique_ptr<TNode>;

// position is the token's start offset. Bracketed names store -1 - offset instead, so that
// IsKeyword can tell them apart.
struct TToken {
    enum TKind { End, Number, Text, Name, Symbol } kind = End;
    QString text;
    int position = 0;
};

// The constructor reads the first token, so token_ always holds the current lookahead. resolve_ is
// a reference, so the resolver must outlive the parse; the constructor of TFilterExpression keeps
// the parser no longer than that.
class TParser {
public:
    TParser(const QString& text, const TFilterExpression::TFieldResolver& resolve)
        : text_(text)
        , resolve_(resolve)
    {
        Advance();
    }

    // The whole text must be consumed: "A = 1 B" parses "A = 1" and then fails at B.
    TNodePtr ParseAll()
    {
        TNodePtr n = ParseOr();
        if (token_.kind != TToken::End)
            Fail(QStringLiteral("se esperaba el final de la condición"));
        return n;
    }

private:
    // Raises EDatabaseError with the full filter text and the current token's start, counted from
    // 1.
    [[noreturn]] void Fail(const QString& what) const
    {
        DatabaseError(QStringLiteral("Error en el filtro '%1' (posición %2): %3").arg(text_).arg(token_.position + 1).arg(what));
    }

    // Keyword matching ignores case, so "and", "And" and "AND" are all the same word.
    bool IsWord(const char* word) const
    {
        return token_.kind == TToken::Name && token_.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool IsSymbol(const char* s) const { return token_.kind == TToken::Symbol && token_.text == QLatin1String(s); }

    void Expect(const char* s)
    {
        if (!IsSymbol(s))
            Fail(QStringLiteral("se esperaba '%1'").arg(QLatin1String(s)));
        Advance();
    }

    // Skips whitespace, then reads one token. Quoted texts take '' as an escaped quote ('O''Brien'
    // gives O'Brien). Bracketed names run to the first ']', so they may hold spaces but cannot
    // nest. Numbers are any run of digits and dots, so "1.2.3" is one token that ParseTerm later
    // rejects. Names are letters, digits, '_' and '$'.
    void Advance()
    {
        const int n = int(text_.size());
        while (pos_ < n && text_[pos_].isSpace())
            ++pos_;
        token_ = TToken{};
        token_.position = pos_;
        if (pos_ >= n)
            return;
        const QChar c = text_[pos_];
        if (c == QLatin1Char('\'')) {
            QString s;
            int i = pos_ + 1;
            for (;; ++i) {
                if (i >= n) {
                    pos_ = i;
                    Fail(QStringLiteral("texto sin cerrar"));
                }
                if (text_[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && text_[i + 1] == QLatin1Char('\'')) {
                        s += QLatin1Char('\'');
                        ++i;
                        continue;
                    }
                    break;
                }
                s += text_[i];
            }
            token_.kind = TToken::Text;
            token_.text = s;
            pos_ = i + 1;
        } else if (c == QLatin1Char('[')) {
            const int end = text_.indexOf(QLatin1Char(']'), pos_);
            if (end < 0)
                Fail(QStringLiteral("nombre sin cerrar"));
            token_.kind = TToken::Name;
            token_.text = text_.mid(pos_ + 1, end - pos_ - 1);
            // A negative position marks the name as bracketed: [AND] or [NULL] is then a field
            // name, never a keyword.
            token_.position = -1 - pos_; // bracketed: never a keyword
            pos_ = end + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && pos_ + 1 < n && text_[pos_ + 1].isDigit())) {
            int i = pos_;
            while (i < n && (text_[i].isDigit() || text_[i] == QLatin1Char('.')))
                ++i;
            token_.kind = TToken::Number;
            token_.text = text_.mid(pos_, i - pos_);
            pos_ = i;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int i = pos_;
            while (i < n && (text_[i].isLetterOrNumber() || text_[i] == QLatin1Char('_') || text_[i] == QLatin1Char('$')))
                ++i;
            token_.kind = TToken::Name;
            token_.text = text_.mid(pos_, i - pos_);
            pos_ = i;
        } else {
            // The two-character symbols are tried first, so "<=" is not read as "<" followed by
            // "=".
            static const char* const twoChar[] = {"<>", "<=", ">="};
            token_.kind = TToken::Symbol;
            for (const char* s : twoChar)
                if (text_.mid(pos_, 2) == QLatin1String(s)) {
                    token_.text = QLatin1String(s);
                    pos_ += 2;
                    return;
                }
            // Only these single characters are symbols; anything else, such as '*' or '"', is an
            // error.
            if (QStringLiteral("=<>+(),").contains(c)) {
                token_.text = c;
                ++pos_;
                return;
            }
            Fail(QStringLiteral("carácter inesperado '%1'").arg(c));
        }
    }

    bool IsKeyword(const char* word) const { return token_.position >= 0 && IsWord(word); }

    // Null operands are skipped, so args holds exactly the operands given.
    static TNodePtr Make(TNode::TOp op, TNodePtr a = nullptr, TNodePtr b = nullptr)
    {
        auto n = std::make_unique<TNode>();
        n->op = op;
        if (a)
            n->args.push_back(std::move(a));
        if (b)
            n->args.push_back(std::move(b));
        return n;
    }

    // Conditions that cannot raise whatever the record holds.
    static bool Pure(const TNode& n)
    {
        auto numericField = [](const TNode& f) {
            if (f.op != TNode::FieldRef)
                return false;
            const TVarKind k = FieldStorageKind(f.field->DataType());
            return k == TVarKind::Integer || k == TVarKind::Float || k == TVarKind::DateTime || k == TVarKind::Boolean;
        };
        auto numericLiteral = [](const TNode& l) {
            return l.op == TNode::Literal && (l.value.Kind() == TVarKind::Integer || l.value.Kind() == TVarKind::Float);
        };
        switch (n.op) {
        case TNode::And:
        case TNode::Or:
            return Pure(*n.args[0]) && Pure(*n.args[1]);
        case TNode::IsNull:
            return n.args[0]->op == TNode::FieldRef;
        case TNode::Like:
            return n.args[0]->op == TNode::FieldRef && FieldStorageKind(n.args[0]->field->DataType()) == TVarKind::String
                && n.args[1]->op == TNode::Literal && n.args[1]->value.Kind() == TVarKind::String;
        case TNode::Eq:
        case TNode::Ne:
        case TNode::Lt:
        case TNode::Gt:
        case TNode::Le:
        case TNode::Ge:
            return (numericField(*n.args[0]) && numericLiteral(*n.args[1])) || (numericLiteral(*n.args[0]) && numericField(*n.args[1]));
        default:
            return false;
        }
    }

    static TNodePtr MakeLogic(TNode::TOp op, TNodePtr a, TNodePtr b)
    {
        // Purity is decided once, at parse time, so Evaluate only reads the flag.
        TNodePtr n = Make(op, std::move(a), std::move(b));
        n->rightPure = Pure(*n->args[1]);
        return n;
    }

    // or := and { OR and }
    TNodePtr ParseOr()
    {
        // Left-associative: "A OR B OR C" builds Or(Or(A, B), C). Because each side comes from
        // ParseAnd, "A OR B AND C" builds Or(A, And(B, C)).
        TNodePtr left = ParseAnd();
        while (IsKeyword("OR")) {
            Advance();
            left = MakeLogic(TNode::Or, std::move(left), ParseAnd());
        }
        return left;
    }

    // and := not { AND not }
    TNodePtr ParseAnd()
    {
        TNodePtr left = ParseNot();
        while (IsKeyword("AND")) {
            Advance();
            left = MakeLogic(TNode::And, std::move(left), ParseNot());
        }
        return left;
    }

    // not := NOT not | comparison
    TNodePtr ParseNot()
    {
        // Recursion allows stacked negations, as in "NOT NOT X".
        if (IsKeyword("NOT")) {
            Advance();
            return Make(TNode::Not, ParseNot());
        }
        return ParseComparison();
    }

    // comparison := sum [ op sum | IS [NOT] NULL | [NOT] LIKE sum ]
    TNodePtr ParseComparison()
    {
        // A comparison is not chained: in "A = 1 = 2" the second "=" is left over and ParseAll
        // fails.
        TNodePtr left = ParseSum();
        if (IsKeyword("IS")) {
            Advance();
            const bool negate = IsKeyword("NOT");
            if (negate)
                Advance();
            // After IS, an optional NOT must be followed by NULL. IS NOT NULL becomes Not(IsNull).
            if (!IsKeyword("NULL"))
                Fail(QStringLiteral("se esperaba NULL"));
            Advance();
            TNodePtr n = Make(TNode::IsNull, std::move(left));
            return negate ? Make(TNode::Not, std::move(n)) : std::move(n);
        }
        bool negateLike = false;
        // A NOT here must be followed by LIKE; NOT LIKE becomes Not(Like).
        if (IsKeyword("NOT")) {
            Advance();
            if (!IsKeyword("LIKE"))
                Fail(QStringLiteral("se esperaba LIKE"));
            negateLike = true;
        }
        if (IsKeyword("LIKE")) {
            Advance();
            TNodePtr n = Make(TNode::Like, std::move(left), ParseSum());
            const TNode& pattern = *n->args[1];
            // The fast path is decided at parse time, once per LIKE node.
            n->likePlain = pattern.op == TNode::Literal && pattern.value.Kind() == TVarKind::String
                && !HasSurrogates(pattern.value.ToString());
            return negateLike ? Make(TNode::Not, std::move(n)) : std::move(n);
        }
        static const struct {
            const char* symbol;
            TNode::TOp op;
        } ops[] = {{"=", TNode::Eq}, {"<>", TNode::Ne}, {"<", TNode::Lt}, {">", TNode::Gt}, {"<=", TNode::Le}, {">=", TNode::Ge}};
        for (const auto& o : ops) {
            if (!IsSymbol(o.symbol))
                continue;
            Advance();
            TNodePtr right = ParseSum();
            // "= NULL" and "<> NULL" become IS NULL and NOT IS NULL, so they give true or false
            // instead of unknown. Only a NULL on the right side is rewritten; "< NULL" stays a
            // comparison and is always unknown.
            if ((o.op == TNode::Eq || o.op == TNode::Ne) && right->op == TNode::Literal && right->value.IsNull()) {
                TNodePtr n = Make(TNode::IsNull, std::move(left));
                return o.op == TNode::Ne ? Make(TNode::Not, std::move(n)) : std::move(n);
            }
            // Called both ways so that a field on either side converts a text literal on the
            // other: DateField = '31/12/1899' compares against date number 1.
            ConvertLiteral(*left, *right);
            ConvertLiteral(*right, *left);
            return Make(o.op, std::move(left), std::move(right));
        }
        return left;
    }

    // A text compared with a field takes the field's type.
    static void ConvertLiteral(const TNode& field, TNode& literal)
    {
        // Only a text literal facing a field reference is touched, and the node is changed in
        // place.
        if (field.op != TNode::FieldRef || literal.op != TNode::Literal || literal.value.Kind() != TVarKind::String)
            return;
        try {
            literal.value = field.field->Normalized(literal.value);
        } catch (const Exception&) {
            // Not convertible: it compares as text.
        }
    }

    // sum := term { + term }
    TNodePtr ParseSum()
    {
        TNodePtr left = ParseTerm();
        // '+' both adds and concatenates; which one happens is decided per record in Evaluate.
        while (IsSymbol("+")) {
            Advance();
            left = Make(TNode::Concat, std::move(left), ParseTerm());
        }
        return left;
    }

    // term := number | 'text' | NULL | TRUE | FALSE | name | [name] | UPPER ( sum ) | LOWER ( sum ) | ( condition )
    TNodePtr ParseTerm()
    {
        TNodePtr n;
        switch (token_.kind) {
        case TToken::Number: {
            n = Make(TNode::Literal);
            bool ok = false;
            // Integer parsing is tried first, so "12" becomes an integer and "1.5" a double. A
            // token that fits neither, such as "1.2.3", fails.
            const qint64 i = token_.text.toLongLong(&ok);
            n->value = ok ? TVariant(i) : TVariant(token_.text.toDouble(&ok));
            if (!ok)
                Fail(QStringLiteral("número incorrecto"));
            Advance();
            return n;
        }
        case TToken::Text:
            n = Make(TNode::Literal);
            n->value = token_.text;
            Advance();
            return n;
        case TToken::Symbol:
            if (IsSymbol("(")) {
                Advance();
                n = ParseOr();
                Expect(")");
                return n;
            }
            // Fail never returns, so this case does not fall into the Name case.
            Fail(QStringLiteral("se esperaba un valor"));
        case TToken::Name:
            break;
        case TToken::End:
            Fail(QStringLiteral("se esperaba un valor"));
        }
        static const char* const constants[] = {"NULL", "TRUE", "FALSE"};
        for (int i = 0; i < 3; ++i) {
            // Index 0 is NULL, 1 is TRUE and 2 is FALSE; bracketed [NULL] skips this and resolves
            // as a field.
            if (IsKeyword(constants[i])) {
                n = Make(TNode::Literal);
                n->value = i == 0 ? TVariant::Null() : TVariant(i == 1);
                Advance();
                return n;
            }
        }
        for (const auto& [word, op] : {std::pair{"UPPER", TNode::Upper}, std::pair{"LOWER", TNode::Lower}}) {
            // Unbracketed UPPER and LOWER must be followed by "(", so a field with either name
            // must be written in brackets.
            if (IsKeyword(word)) {
                Advance();
                Expect("(");
                n = Make(op, ParseSum());
                Expect(")");
                return n;
            }
        }
        // The resolver returns null for an unknown name, which fails the parse.
        const TField* field = resolve_(token_.text);
        if (!field)
            Fail(QStringLiteral("campo '%1' no encontrado").arg(token_.text));
        n = Make(TNode::FieldRef);
        n->field = field;
        Advance();
        return n;
    }

    QString text_;
    const TFilterExpression::TFieldResolver& resolve_;
    int pos_ = 0;
    TToken token_;
};

// Case-sensitive LIKE on texts without surrogates, where one character is
// one code unit: '%' any run, '_' one character, anchored at both ends.
bool LikePlainMatch(QStringView text, QStringView pattern)
{
    const qsizetype n = text.size(), m = pattern.size();
    qsizetype t = 0, p = 0, star = -1, mark = 0;
    while (t < n) {
        // Example for "abc" against "a%c": 'a' matches; '%' records star=1 and mark=1; 'c' fails
        // against 'b', so matching retries from t=2, where 'c' matches and both ends are reached.
        if (p < m && pattern[p] != QLatin1Char('%') && (pattern[p] == QLatin1Char('_') || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < m && pattern[p] == QLatin1Char('%')) {
            star = p++;
            mark = t;
        } else if (star >= 0) {
            // Backtracks to just past the last '%' and lets it swallow one more character.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // Trailing '%' may match nothing: "ab" matches "ab%".
    while (p < m && pattern[p] == QLatin1Char('%'))
        ++p;
    return p == m;
}

QRegularExpression LikeRegex(const QString& pattern, bool caseInsensitive)
{
    // Literal runs are escaped whole, so a surrogate pair stays one character.
    QString re;
    qsizetype run = 0;
    for (qsizetype i = 0; i <= pattern.size(); ++i) {
        const bool end = i == pattern.size();
        if (!end && pattern[i] != QLatin1Char('%') && pattern[i] != QLatin1Char('_'))
            continue;
        re += QRegularExpression::escape(QStringView(pattern).mid(run, i - run));
        if (!end)
            re += pattern[i] == QLatin1Char('%') ? QLatin1String(".*") : QLatin1String(".");
        run = i + 1;
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(re),
        QRegularExpression::DotMatchesEverythingOption
            | (caseInsensitive ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption));
}

// Declared ahead because Operand and Evaluate call each other.
TVariant Evaluate(const TNode& n, const TFilterExpression::TValueReader& read, bool ci);

// CompareVariants, with a float field against a number inline.
int Compare(const TVariant& a, const TVariant& b, bool ci)
{
    const TVarKind kb = b.Kind();
    // Only a Float on the left takes the inline path. An Integer left side against a Float goes
    // through CompareVariants.
    if (a.Kind() == TVarKind::Float && (kb == TVarKind::Integer || kb == TVarKind::Float)) {
        const double x = a.ToDouble(), y = b.ToDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return CompareVariants(a, b, ci);
}

// A literal operand is read where it stands, without a copy.
const TVariant& Operand(const TNode& n, const TFilterExpression::TValueReader& read, bool ci, TVariant& slot)
{
    // The returned reference points either into the node or into slot, so slot must outlive the
    // caller's use of it.
    if (n.op == TNode::Literal)
        return n.value;
    slot = Evaluate(n, read, ci);
    return slot;
}

TVariant Evaluate(const TNode& n, const TFilterExpression::TValueReader& read, bool ci)
{
    auto arg = [&](size_t i) { return Evaluate(*n.args[i], read, ci); };
    TVariant slotA, slotB;
    // Three-valued logic: a comparison with a null is unknown (null), and
    // only a true condition keeps a record, so NOT of unknown keeps none.
    auto compare = [&](auto test) -> TVariant {
        // Both operands are evaluated before the null check.
        const TVariant& a = Operand(*n.args[0], read, ci, slotA);
        const TVariant& b = Operand(*n.args[1], read, ci, slotB);
        if (a.IsEmpty() || b.IsEmpty())
            return TVariant::Null();
        return test(Compare(a, b, ci));
    };
    switch (n.op) {
    case TNode::Literal:
        return n.value;
    case TNode::FieldRef:
        return read(*n.field);
    case TNode::Or: {
        // With a pure right side, a true left side skips it. Otherwise both sides run even when
        // the left already decides. true OR null is true, and false OR null is null.
        const TVariant a = arg(0);
        if (n.rightPure && !a.IsEmpty() && a.ToBool())
            return true;
        const TVariant b = arg(1);
        if ((!a.IsEmpty() && a.ToBool()) || (!b.IsEmpty() && b.ToBool()))
            return true;
        return a.IsEmpty() || b.IsEmpty() ? TVariant::Null() : TVariant(false);
    }
    case TNode::And: {
        const TVariant a = arg(0);
        // A pure right side is skipped once the left is false. false AND null is false, and true
        // AND null is null.
        if (n.rightPure && !a.IsEmpty() && !a.ToBool())
            return false;
        const TVariant b = arg(1);
        if ((!a.IsEmpty() && !a.ToBool()) || (!b.IsEmpty() && !b.ToBool()))
            return false;
        return a.IsEmpty() || b.IsEmpty() ? TVariant::Null() : TVariant(true);
    }
    case TNode::Not: {
        const TVariant a = arg(0);
        // NOT of unknown stays unknown, so both X and NOT X drop a record whose X is null.
        return a.IsEmpty() ? a : TVariant(!a.ToBool());
    }
    case TNode::Eq:
        return compare([](int c) { return c == 0; });
    case TNode::Ne:
        return compare([](int c) { return c != 0; });
    case TNode::Lt:
        return compare([](int c) { return c < 0; });
    case TNode::Gt:
        return compare([](int c) { return c > 0; });
    case TNode::Le:
        return compare([](int c) { return c <= 0; });
    case TNode::Ge:
        return compare([](int c) { return c >= 0; });
    case TNode::IsNull:
        // Always true or false, never unknown.
        return arg(0).IsEmpty();
    case TNode::Like: {
        const TVariant& a = Operand(*n.args[0], read, ci, slotA);
        const TVariant& b = Operand(*n.args[1], read, ci, slotB);
        if (a.IsEmpty() || b.IsEmpty())
            return TVariant::Null();
        if (n.args[1]->op != TNode::Literal)
            return LikeRegex(b.ToString(), ci).match(a.ToString()).hasMatch();
        // The fast path needs case-sensitive matching, a text value and no surrogates on either
        // side. Otherwise it falls back to the cached expression.
        if (n.likePlain && !ci && a.Kind() == TVarKind::String) {
            const QString text = a.ToString();
            if (!HasSurrogates(text))
                return LikePlainMatch(text, n.args[1]->value.ToString());
        }
        // The cache is rebuilt only when Matches is called with a different case mode than last
        // time.
        if (n.likeCaseMode != int(ci)) {
            n.likeRegex = LikeRegex(b.ToString(), ci);
            n.likeCaseMode = int(ci);
        }
        return n.likeRegex.match(a.ToString()).hasMatch();
    }
    case TNode::Concat: {
        const TVariant a = arg(0), b = arg(1);
        if (a.IsEmpty() || b.IsEmpty())
            return TVariant::Null();
        // Two non-text operands add as doubles (1 + 2 gives 3.0). If either one is text, both are
        // joined as texts ('A' + 1 gives "A1").
        if (a.Kind() != TVarKind::String && b.Kind() != TVarKind::String)
            return TVariant(a.ToDouble() + b.ToDouble());
        return a.ToString() + b.ToString();
    }
    case TNode::Upper:
    case TNode::Lower: {
        const TVariant a = arg(0);
        if (a.IsEmpty())
            return a;
        // Non-text operands are converted to text first.
        return n.op == TNode::Upper ? a.ToString().toUpper() : a.ToString().toLower();
    }
    }
    // Reached only for an op with no case above, and gives unknown.
    return TVariant::Null();
}

} // namespace

// Parse errors throw from here, so a constructed expression always holds a complete tree.
TFilterExpression::TFilterExpression(const QString& text, const TFieldResolver& resolve)
    : root_(TParser(text, resolve).ParseAll())
{
}

TFilterExpression::~TFilterExpression() = default;

bool TFilterExpression::Matches(const TValueReader& read, bool caseInsensitive) const
{
    const TVariant result = Evaluate(*root_, read, caseInsensitive);
    // An unknown (null) result counts as no match, as false does.
    return !result.IsEmpty() && result.ToBool();
}
