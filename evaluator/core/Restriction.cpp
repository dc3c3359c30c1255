// Scanner, recursive-descent parser and tree check of restrictions. The
// scanner and parser state lives in one object per parse, so parses may run
// on any thread and inside one another. Nesting of "(" and "!" is limited so
// that hostile texts end in an error instead of exhausting the stack.
#include "evaluator/core/Restriction.h"

#include "framework/core/Exceptions.h"
#include "framework/core/NumberUtils.h"
#include "framework/core/SpanishLocale.h"
#include "framework/core/TextUtils.h"
#include "framework/core/UtilityValues.h"

#include <algorithm>

namespace {

// Far beyond any restriction written by hand; each level costs a few stack
// frames in the parser and the check.
constexpr int kMaxNesting = 200;

// Indexed by token code to name the token in "Unexpected" messages, so the order must follow
// TRestrictionToken from rtEnd (0) to rtEmpty (16). The static_assert below checks only the count,
// not the order.
const char* const kTokenNames[] = {
    "end", "NOTHING", "char", "identifier", "'('", "')'", "'..'", "'='", "'<>'",
    "'>'", "'<'", "'>='", "'<='", "';'", "'&'", "'!'", "'[]'",
};
static_assert(std::size(kTokenNames) == rtEmpty + 1, "one name per token code");

// Holds only a reference to the text, which must outlive the scanner. The constructor reads the
// first token so Token() is valid at once. The parser calls Next() each time it consumes the
// current token.
class TScanner {
public:
    explicit TScanner(const QString& text) : text_(text) { Next(); }

    int Token() const { return token_; }
    const QString& Constant() const { return constant_; }

    void Next()
    {
        // Code units 1 to 32 are skipped as blanks. Zero is excluded so that it stops the scan as
        // the end of the text.
        while (At(pos_).unicode() >= 1 && At(pos_).unicode() <= 32)
            ++pos_;
        const QChar c = At(pos_);
        const QChar after = At(pos_ + 1);
        constant_.clear();
        // The look-ahead character `after` decides between one- and two-character tokens, e.g.
        // "<>" and "<=" against "<".
        switch (c.unicode()) {
        case 0: token_ = rtEnd; return;
        case u'(': Take(1, rtOpen); return;
        case u')': Take(1, rtClose); return;
        case u'=': Take(1, rtEqual); return;
        case u';': Take(1, rtOr); return;
        case u'&': Take(1, rtAnd); return;
        case u'!': Take(1, rtNot); return;
        // The parser accepts rtChar nowhere, so an apostrophe, a lone "." or a lone "[" at a token
        // start ends in an "Unexpected char" error, e.g. ".5".
        case u'\'': Take(1, rtChar); return;
        case u'<':
            if (after == u'>')
                Take(2, rtNotEqual);
            else if (after == u'=')
                Take(2, rtLessEqual);
            else
                Take(1, rtLess);
            return;
        case u'>':
            if (after == u'=')
                Take(2, rtGreaterEqual);
            else
                Take(1, rtGreater);
            return;
        case u'.':
            if (after == u'.')
                Take(2, rtRange);
            else
                Take(1, rtChar);
            return;
        case u'[':
            if (after == u']')
                Take(2, rtEmpty);
            else
                Take(1, rtChar);
            return;
        default: break;
        }
        // A constant: blanks inside and after it are part of it.
        const qsizetype start = pos_;
        // Stops at the end of the text, at a zero character or where SpecialAt finds a token
        // start. So in "a..b" the constant is "a", while "1.5" stays one constant.
        while (At(pos_) != QChar() && !SpecialAt(pos_))
            ++pos_;
        constant_ = text_.mid(start, pos_ - start);
        token_ = rtConstant;
    }

private:
    // A zero character ends the text as its real end does.
    QChar At(qsizetype i) const { return i < text_.size() ? text_[i] : QChar(); }

    // Mirrors the token starts of Next: "." and "[" end a constant only when they begin ".." or
    // "[]".
    bool SpecialAt(qsizetype i) const
    {
        switch (At(i).unicode()) {
        case u'(': case u')': case u'!': case u'&': case u';':
        case u'<': case u'=': case u'>': case u'\'':
            return true;
        case u'.': return At(i + 1) == u'.';
        case u'[': return At(i + 1) == u']';
        default: return false;
        }
    }

    // constant_ was cleared before the switch, so operator tokens carry no text.
    void Take(int length, int token)
    {
        pos_ += length;
        token_ = token;
    }

    const QString& text_;
    qsizetype pos_ = 0;
    int token_ = rtEnd;
    QString constant_;
};

using TNode = std::unique_ptr<TOperador>;

// Operator nodes get an empty Text; only constants carry the text as written.
TNode NewNode(int kind, const QString& text = QString())
{
    return std::make_unique<TOperador>(kind, text);
}

// One object per parse. depth_ counts the "(" and "!" levels open at the current point.
class TRestrictionParser {
public:
    explicit TRestrictionParser(const QString& text) : scanner_(text) {}

    // restriction: alternatives end
    TNode Restriction()
    {
        // The whole text must be consumed, so "1 )" fails with "Unexpected ')'".
        TNode root = Alternatives();
        if (scanner_.Token() != rtEnd)
            Unexpected();
        return root;
    }

private:
    // alternatives: conjunction { ";" conjunction }
    TNode Alternatives()
    {
        TNode first = Conjunction();
        // A single conjunction is returned unwrapped, so an rtOr node always has two or more
        // children. "a;b;c" gives one flat rtOr with three children.
        if (scanner_.Token() != rtOr)
            return first;
        TNode node = NewNode(rtOr);
        node->Children.push_back(std::move(first));
        while (scanner_.Token() == rtOr) {
            scanner_.Next();
            node->Children.push_back(Conjunction());
        }
        return node;
    }

    // conjunction: unary { "&" unary }
    TNode Conjunction()
    {
        TNode first = Unary();
        // Same shape as Alternatives: "&" binds tighter than ";", so "a&b;c" is Or(And(a,b), c).
        if (scanner_.Token() != rtAnd)
            return first;
        TNode node = NewNode(rtAnd);
        node->Children.push_back(std::move(first));
        while (scanner_.Token() == rtAnd) {
            scanner_.Next();
            node->Children.push_back(Unary());
        }
        return node;
    }

    // unary: "(" alternatives ")" | ".." primary | comparison primary | "!" unary | primary
    TNode Unary()
    {
        const int token = scanner_.Token();
        // Parentheses make no node of their own; the inner tree is returned directly. After an
        // exception, depth_ is not restored, but the parser is discarded anyway.
        if (token == rtOpen) {
            Enter();
            scanner_.Next();
            TNode inner = Alternatives();
            if (scanner_.Token() != rtClose)
                RaiseVlException(QStringLiteral("Expecting ')'"));
            scanner_.Next();
            --depth_;
            return inner;
        }
        // A leading ".." gives a range with an empty lower constant: "..5" is Range("", "5"), open
        // below.
        if (token == rtRange) {
            scanner_.Next();
            TNode node = NewNode(rtRange);
            node->Children.push_back(NewNode(rtConstant));
            node->Children.push_back(Primary());
            return node;
        }
        // Relies on rtEqual..rtLessEqual being the contiguous codes 7 to 12.
        if (token >= rtEqual && token <= rtLessEqual) {
            scanner_.Next();
            TNode node = NewNode(token);
            node->Children.push_back(Primary());
            return node;
        }
        // "!" recurses into Unary, so "!!x" nests two levels. Enter bounds that recursion as it
        // does for "(".
        if (token == rtNot) {
            Enter();
            scanner_.Next();
            TNode node = NewNode(rtNot);
            node->Children.push_back(Unary());
            --depth_;
            return node;
        }
        return Primary();
    }

    // primary: constant [ ".." [ constant ] ] | "[]"
    TNode Primary()
    {
        if (scanner_.Token() == rtEmpty) {
            scanner_.Next();
            return NewNode(rtEmpty);
        }
        if (scanner_.Token() != rtConstant)
            Unexpected();
        // A constant followed by ".." becomes a range. With no upper constant, "5.." gives
        // Range("5", ""), open above.
        TNode value = NewNode(rtConstant, scanner_.Constant());
        scanner_.Next();
        if (scanner_.Token() != rtRange)
            return value;
        scanner_.Next();
        TNode node = NewNode(rtRange);
        node->Children.push_back(std::move(value));
        if (scanner_.Token() == rtConstant) {
            node->Children.push_back(NewNode(rtConstant, scanner_.Constant()));
            scanner_.Next();
        } else {
            node->Children.push_back(NewNode(rtConstant));
        }
        return node;
    }

    // The current token is always one of codes 0 to 16, so the index stays inside kTokenNames.
    [[noreturn]] void Unexpected() const
    {
        RaiseVlException(QStringLiteral("Unexpected ") + QLatin1String(kTokenNames[scanner_.Token()]));
    }

    void Enter()
    {
        // The depth is counted before the check, so the 201st nested level raises.
        if (++depth_ > kMaxNesting)
            RaiseVlException(QStringLiteral("Restricción con demasiados niveles de anidamiento"));
    }

    TScanner scanner_;
    int depth_ = 0;
};

// Turns an operator kind and a three-way comparison into a yes or no. Kinds other than the six
// comparisons raise instead of answering.
bool Satisfies(int kind, int compared)
{
    switch (kind) {
    case rtEqual: return compared == 0;
    case rtNotEqual: return compared != 0;
    case rtGreater: return compared > 0;
    case rtLess: return compared < 0;
    case rtGreaterEqual: return compared >= 0;
    case rtLessEqual: return compared <= 0;
    default: RaiseVlException(QStringLiteral("Operador incorrecto"));
    }
}

} // namespace

TParserRestriccionBase::TParserRestriccionBase(QString restriction) : restriction_(std::move(restriction)) {}

// The base compares every constant as equal, so "5" matches and "<>5" does not.
int TParserRestriccionBase::Compare(const QString&) const
{
    return 0;
}

bool TParserRestriccionBase::Matches() const
{
    // ParseRestriction appends exactly one root or throws, so front() is the tree just parsed.
    // Parse errors propagate out of Matches.
    TListaOperadores list;
    ParseRestriction(restriction_, list);
    return Matches(*list.front());
}

bool TParserRestriccionBase::Matches(const TOperador& node) const
{
    const auto childMatches = [this](const std::unique_ptr<TOperador>& child) { return Matches(*child); };
    const int count = static_cast<int>(node.Children.size());
    switch (node.Kind) {
    case rtConstant:
        // A bare constant means equality with the value.
        return Satisfies(rtEqual, Compare(node.Text));
    case rtRange: {
        // Trees built by hand may break the parser's shapes, so each shape is checked before its
        // children are read.
        if (count != 2)
            RaiseVlException(QString::asprintf("Rango con %d valores", count));
        // Both ends are inclusive; a blank end is open.
        bool answer = true;
        // Example: for value 55, "50..60" gives Compare("50") > 0 and Compare("60") < 0, so it
        // matches. 60 itself matches too.
        const QString& lower = node.Children[0]->Text;
        const QString& upper = node.Children[1]->Text;
        if (!IsBlank(lower))
            answer = Compare(lower) >= 0;
        if (!IsBlank(upper))
            answer = answer && Compare(upper) <= 0;
        return answer;
    }
    case rtEqual:
    case rtNotEqual:
    case rtGreater:
    case rtLess:
    case rtGreaterEqual:
    case rtLessEqual:
        if (count != 1)
            RaiseVlException(QString::asprintf("Operador unitario con %d valores", count));
        return Satisfies(node.Kind, Compare(node.Children[0]->Text));
    case rtOr:
        // any_of and all_of stop at the first decisive child, so later constants are not compared.
        // An empty rtOr answers false and an empty rtAnd true.
        return std::any_of(node.Children.cbegin(), node.Children.cend(), childMatches);
    case rtAnd:
        return std::all_of(node.Children.cbegin(), node.Children.cend(), childMatches);
    case rtNot:
        // Negates the conjunction of the children; a childless rtNot answers false.
        return count > 0 && !std::all_of(node.Children.cbegin(), node.Children.cend(), childMatches);
    default:
        // rtEmpty ("[]") lands here, so it never matches.
        return false;
    }
}

void TParserRestriccionBase::ParseRestriction(const QString& text, TListaOperadores& list)
{
    // A temporary parser per call; if parsing throws, nothing is appended to the list.
    list.push_back(TRestrictionParser(text).Restriction());
}

TParserRestricionEvaluador::TParserRestricionEvaluador(const TEvalValue& value, const QString& restriction)
    : TParserRestriccionBase(restriction), value_(value)
{
}

int TParserRestricionEvaluador::Compare(const QString& constant) const
{
    switch (value_.ValueType) {
    case TNumero: {
        // A constant that does not parse as a number compares as 0.
        double number = 0;
        if (!TryStrToFloat(constant, number))
            number = 0;
        return CompareWithin(6, value_.Number, number);
    }
    case TTexto:
        return CompareTextIgnoringCase(value_.Text, constant);
    case TLogico:
        // A logical value compares as the text "T" or "F", ignoring case, so "t" matches true.
        return CompareTextIgnoringCase(value_.Logic ? QStringLiteral("T") : QStringLiteral("F"), constant);
    case TFecha: {
        TDateTime date = 0;
        if (!TryStrToDate(constant, date))
            date = MinDate();
        return CompareWithin(6, value_.Number, date);
    }
    default:
        // Other value types compare equal to every constant.
        return 0;
    }
}
