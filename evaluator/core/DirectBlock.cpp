#include "evaluator/core/DirectBlock.h"

#include "evaluator/core/ArgumentList.h"
#include "evaluator/core/BuiltinSupport.h"
#include "evaluator/core/EvalReader.h"
#include "evaluator/core/Keywords.h"
#include "evaluator/core/Parser.h"
#include "evaluator/core/Tokenizer.h"
#include "framework/core/NumberUtils.h"
#include "framework/core/SpanishLocale.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

// The compiler reads a block's tokens as the reader would, one grammar level
// per routine, and gives up on a statement at the first thing outside the
// subset; the runner evaluates the plan's nodes with every check the reader
// makes turned into a "not here" answer.

namespace {

enum TDirectOp : quint8 {
    doLiteral,
    doVariable,
    doNegate,
    doPlusSign,
    doNot,
    doAdd,
    doSubtract,
    doMultiply,
    doDivide,
    doModulo,
    doEqual,
    doNotEqual,
    doGreater,
    doLess,
    doGreaterEqual,
    doLessEqual,
    doAnd,
    doOr,
    doIndex,
    doField,
    doCall, // a built-in
    doIf,
    doBlockCall, // "@" variable [ "(" args ")" ]
    doList,      // "#(" .. ")"
    doRecord,    // "#[" .. "]"
};

// Statements whose value holds more calls, collections or si forms than
// this are left to the reader.
constexpr int kMaxDone = 4;

// A token's place in the source, for the errors raised where it is current.
struct TTokenPlace {
    qint32 start = 0;
    qint32 end = 0;
};

struct TDirectNode {
    quint8 op = doLiteral;
    int left = -1;
    int right = -1; // the second operand, or the index
    int height = 1;
    TEvalValue literal;
    QString key; // variables and fields: the normalized name
    mutable TLookupCache lookup;
    // Calls: the routine and its arguments; si: its branches. Both lie in
    // the plan's lists from `first` on.
    TEvalBuiltin builtin = nullptr;
    int first = 0;
    int count = 0;
    TTokenPlace after; // a call's: the token after it, current when it runs
    bool replayed = false; // it does something, and a reader reading its statement again takes its value
    int names = 0;     // a record's: where its field names start in the plan's list
    // Calls, collections and si forms: where the first token starts and the
    // reading state after the last one, for a reader that takes their value.
    qint32 start = 0;
    TEvalResume past;
};

struct TFieldName {
    QString text;
    QString key;
};

// One branch of a si: its condition (none for the last "sino") and its block.
struct TDirectBranch {
    int condition = -1;
    qint32 start = 0;
    qint32 length = 0;
};

enum TStatementKind : quint8 { skExpression, skSetVariable, skSetItem };

struct TDirectStatement {
    TStatementKind kind = skExpression;
    int value = -1;  // the expression, or the right side
    int object = -1; // an item's list or record
    int index = -1;  // an item's index, or -1 for a field
    QString key;     // the variable, or the field
    mutable TLookupCache lookup;
    bool growsText = false; // "t = t + x": the variable's text may grow in place
    // Calls or a si: the statement runs only for a block of the text being
    // read, whose errors become the caller's as a nested run's would.
    bool callsOut = false;
    // Its value holds calls that change something, collections, block calls
    // or si forms. A store has one, its whole value, and checks its target
    // is still there afterwards; an expression may have several, and when
    // it stops short after some ran, the reader takes their values.
    bool changes = false;
    bool runsScript = false; // a si or a block call: the mode may differ afterwards
    TTokenPlace end;         // the token that ends the statement
    TEvalResume resume;      // the reading state before the statement
};

// Operand trees deeper than this are left to the reader, so a direct run
// stays within a small, fixed stack.
constexpr int kMaxHeight = 32;
constexpr int kMaxNesting = 16;
constexpr std::ptrdiff_t kReaderStackMargin = 256 * 1024;

thread_local quint64 tDirectStatements = 0;

} // namespace

struct TDirectPlan {
    qint32 limit = 0;
    std::vector<TDirectNode> nodes;
    std::vector<TDirectStatement> statements;
    std::vector<int> arguments;
    std::vector<TDirectBranch> branches;
    std::vector<TFieldName> fieldNames;
    bool complete = false; // every statement is in the plan
    TEvalResume rest;      // otherwise, where the reader takes over
};

namespace {

class TPlanCompiler {
public:
    TPlanCompiler(TEvalSource& source, qint32 start, qint32 limit, quint8 flags, TDirectPlan& plan)
        : source_(source), limit_(limit), flags_(flags), position_(start), plan_(plan)
    {
    }

    void Compile()
    {
        TEvalResume before = State();
        if (!Next()) {
            plan_.rest = before;
            return;
        }
        for (;;) {
            if (code_ != tkSeparator && code_ != tkEnd) {
                TDirectStatement statement;
                statement.resume = before;
                if (!Statement(statement)) {
                    plan_.rest = before;
                    return;
                }
                plan_.statements.push_back(std::move(statement));
            }
            if (code_ != tkSeparator)
                break;
            before = State();
            if (!Next()) {
                plan_.rest = before;
                return;
            }
        }
        plan_.complete = true;
    }

private:
    TEvalResume State() const { return TEvalResume{position_, line_, column_}; }

    // The reader's token step; false on a token that failed to scan.
    bool Next(bool plain = false)
    {
        const TEvalTokenInfo* t = source_.Scan(position_, limit_, flags_, scratch_);
        if (t->errorCode != 0)
            return false;
        t->toEnd.Apply(line_, column_);
        position_ = t->end;
        token_ = t;
        code_ = t->code;
        if (plain && (code_ == tkIdentifier || (code_ >= tkSi && code_ <= tkFunction)))
            code_ = tkIdentifier;
        return true;
    }

    // `below`: the height of operands other than left and right.
    int Add(TDirectNode node, int below = 0)
    {
        node.height = 1 + std::max({below, node.left < 0 ? 0 : plan_.nodes[node.left].height, node.right < 0 ? 0 : plan_.nodes[node.right].height});
        if (node.height > kMaxHeight)
            return -1;
        plan_.nodes.push_back(std::move(node));
        return static_cast<int>(plan_.nodes.size()) - 1;
    }

    int Binary(quint8 op, int left, int right)
    {
        if (left < 0 || right < 0)
            return -1;
        TDirectNode node;
        node.op = op;
        node.left = left;
        node.right = right;
        return Add(std::move(node));
    }

    bool EndsStatement() const { return code_ == tkSeparator || code_ == tkEnd; }

    bool Statement(TDirectStatement& statement)
    {
        done_.clear();
        reads_.clear();
        callsOut_ = false;
        runsScript_ = false;
        if (!Parts(statement))
            return false;
        if (!done_.empty() && !(statement.kind == skExpression ? Replayable() : done_.size() == 1 && done_[0].node == statement.value))
            return false;
        statement.changes = !done_.empty();
        statement.callsOut = callsOut_;
        statement.runsScript = runsScript_;
        statement.end = TTokenPlace{token_->start, position_};
        return true;
    }

    // statement: name "=" value | item "=" value | value
    bool Parts(TDirectStatement& statement)
    {
        if (code_ == tkIdentifier && source_.PeekCode(position_, limit_, flags_) == tkAssign) {
            statement.kind = skSetVariable;
            statement.key = token_->key;
            if (!Next() || !Next())
                return false;
            growCandidate_ = true;
            growNode_ = -1;
            statement.value = Control(true);
            growCandidate_ = false;
            statement.growsText = statement.value >= 0 && statement.value == growNode_;
            return statement.value >= 0 && EndsStatement();
        }
        itemTarget_ = -1;
        const int value = Control(true);
        if (value < 0)
            return false;
        if (EndsStatement()) {
            statement.value = value;
            return true;
        }
        if (code_ != tkAssign || itemTarget_ != value)
            return false;
        const TDirectNode& item = plan_.nodes[value];
        statement.kind = skSetItem;
        statement.object = item.left;
        statement.index = item.op == doIndex ? item.right : -1;
        statement.key = item.key;
        if (!Next())
            return false;
        statement.value = Control(true);
        return statement.value >= 0 && EndsStatement();
    }

    // The operand levels; `first` marks the statement's first operand,
    // which the reader reads as a possible assignment target.
    int Control(bool first)
    {
        if (++nesting_ > kMaxNesting || code_ == tkMientras || code_ == tkHaz) {
            --nesting_;
            return -1;
        }
        const int node = code_ == tkSi ? If() : Or(first);
        --nesting_;
        return node;
    }

    // si cond entonces {..} { sino si cond entonces {..} } [ sino {..} ]
    int If()
    {
        const int from = static_cast<int>(plan_.nodes.size());
        const qint32 begin = token_->start;
        std::vector<TDirectBranch> branches;
        int below = 0;
        bool last = false; // the "sino" without a condition
        if (!Next())
            return -1;
        for (;;) {
            TDirectBranch branch;
            if (!last) {
                branch.condition = Control(false);
                if (branch.condition < 0 || code_ != tkEntonces || !Next())
                    return -1;
                below = std::max(below, plan_.nodes[branch.condition].height);
            }
            if (!Branch(branch))
                return -1;
            branches.push_back(branch);
            if (last || code_ != tkSino)
                break;
            if (!Next())
                return -1;
            if (code_ == tkSi) {
                if (!Next())
                    return -1;
            } else {
                last = true;
            }
        }
        TDirectNode node;
        node.op = doIf;
        node.first = static_cast<int>(plan_.branches.size());
        node.count = static_cast<int>(branches.size());
        plan_.branches.insert(plan_.branches.end(), branches.begin(), branches.end());
        callsOut_ = true;
        runsScript_ = true;
        return Done(std::move(node), below, from, begin);
    }

    // A branch's block, passed over as the reader passes over it.
    bool Branch(TDirectBranch& branch)
    {
        if (code_ != tkOpenBrace)
            return false;
        branch.start = position_;
        for (int depth = 1; depth > 0;) {
            if (!Next(true) || code_ == tkEnd)
                return false;
            if (code_ == tkOpenBrace)
                ++depth;
            else if (code_ == tkCloseBrace)
                --depth;
        }
        branch.length = token_->start - branch.start;
        past_ = State();
        return Next();
    }

    // built-in [ "(" args ")" ]
    int Call()
    {
        const int from = static_cast<int>(plan_.nodes.size());
        const qint32 begin = token_->start;
        const TKeyWordObject& entry = KeywordTable()[token_->keyword];
        past_ = State();
        if (!entry.Fn || entry.Run == brReaderOnly || !Next())
            return -1;
        TDirectNode node;
        node.op = doCall;
        node.builtin = entry.Fn;
        int below = 0;
        if (code_ == tkOpenParen && !Arguments(tkCloseParen, node, below))
            return -1;
        node.after = TTokenPlace{token_->start, position_};
        callsOut_ = true;
        if (entry.Run == brChanges)
            return Done(std::move(node), below, from, begin);
        const int at = Add(std::move(node), below);
        reads_.push_back(at);
        return at;
    }

    // "@" variable [ "(" args ")" ]: a block call. Other targets are left
    // to the reader.
    int BlockCall()
    {
        const int from = static_cast<int>(plan_.nodes.size());
        const qint32 begin = token_->start;
        if (!Next() || code_ != tkIdentifier || source_.PeekCode(position_, limit_, flags_) == tkAssign)
            return -1;
        TDirectNode node;
        node.op = doBlockCall;
        past_ = State();
        node.left = Factor();
        if (node.left < 0)
            return -1;
        int below = 0;
        if (code_ == tkOpenParen && !Arguments(tkCloseParen, node, below))
            return -1;
        node.after = TTokenPlace{token_->start, position_};
        callsOut_ = true;
        runsScript_ = true;
        return Done(std::move(node), below, from, begin);
    }

    // "#(" item { sep item } ")" | "#[" name ":" value { sep name ":" value } "]"
    int Collection()
    {
        const int from = static_cast<int>(plan_.nodes.size());
        const qint32 begin = token_->start;
        if (!Next())
            return -1;
        TDirectNode node;
        int below = 0;
        if (code_ == tkOpenParen) {
            node.op = doList;
            if (!Arguments(tkCloseParen, node, below))
                return -1;
            return Done(std::move(node), below, from, begin);
        }
        if (code_ != tkOpenBracket)
            return -1;
        node.op = doRecord;
        node.first = static_cast<int>(plan_.arguments.size());
        node.names = static_cast<int>(plan_.fieldNames.size());
        if (!Next(true))
            return -1;
        std::vector<int> values;
        std::vector<TFieldName> names;
        // After a separator a field must follow.
        while (code_ != tkCloseBracket || !names.empty()) {
            if (code_ != tkIdentifier)
                return -1;
            TFieldName name{token_->text, token_->key};
            if (!Next() || code_ != tkColon || !Next())
                return -1;
            const int value = Control(false);
            if (value < 0)
                return -1;
            values.push_back(value);
            names.push_back(std::move(name));
            below = std::max(below, plan_.nodes[value].height);
            if (code_ != tkSeparator)
                break;
            if (!Next(true))
                return -1;
        }
        if (code_ != tkCloseBracket)
            return -1;
        past_ = State();
        if (!Next())
            return -1;
        node.count = static_cast<int>(values.size());
        plan_.arguments.insert(plan_.arguments.end(), values.begin(), values.end());
        plan_.fieldNames.insert(plan_.fieldNames.end(), names.begin(), names.end());
        return Done(std::move(node), below, from, begin);
    }

    // "(" [ value { sep value } ] ")" with the open parenthesis current;
    // an empty list only where `close` follows at once in a collection.
    bool Arguments(quint8 close, TDirectNode& node, int& below)
    {
        std::vector<int> arguments;
        if (!Next())
            return false;
        const bool empty = node.op == doList && code_ == close;
        while (!empty) {
            const int argument = Control(false);
            if (argument < 0)
                return false;
            arguments.push_back(argument);
            below = std::max(below, plan_.nodes[argument].height);
            if (code_ != tkSeparator)
                break;
            if (!Next())
                return false;
        }
        if (code_ != close)
            return false;
        past_ = State();
        if (!Next())
            return false;
        node.first = static_cast<int>(plan_.arguments.size());
        node.count = static_cast<int>(arguments.size());
        plan_.arguments.insert(plan_.arguments.end(), arguments.begin(), arguments.end());
        return true;
    }

    // A call, collection or si that does something: its nodes are those
    // from `from` on, its tokens start at `begin` and end where past_ says.
    int Done(TDirectNode node, int below, int from, qint32 begin)
    {
        node.start = begin;
        node.past = past_;
        node.replayed = true;
        const int at = Add(std::move(node), below);
        if (at >= 0)
            done_.push_back(TDoneNode{from, at});
        return at;
    }

    // An expression statement may do several things, each run once: when
    // it stops short, the reader reads it again and takes their values. So
    // none is inside another, and nothing outside them is read before the
    // last one, which the reader would read after it instead.
    bool Replayable() const
    {
        if (static_cast<int>(done_.size()) > kMaxDone)
            return false;
        const auto inside = [&](int node) {
            return std::any_of(done_.begin(), done_.end(), [&](const TDoneNode& d) { return node >= d.from && node < d.node; });
        };
        for (const TDoneNode& d : done_) {
            if (inside(d.node))
                return false;
        }
        const int last = done_.back().node;
        return std::none_of(reads_.begin(), reads_.end(), [&](int read) { return read < last && !inside(read); });
    }

    int Or(bool first)
    {
        int left = And(first);
        while (left >= 0 && code_ == tkO)
            left = Next() ? Binary(doOr, left, And(false)) : -1;
        return left;
    }

    int And(bool first)
    {
        int left = Comparison(first);
        while (left >= 0 && code_ == tkY)
            left = Next() ? Binary(doAnd, left, Comparison(false)) : -1;
        return left;
    }

    int Comparison(bool first)
    {
        const int left = Sum(first);
        const quint8 op = code_;
        if (left < 0 || op < tkEqual || op > tkLessEqual)
            return left;
        if (!Next())
            return -1;
        return Binary(static_cast<quint8>(doEqual + (op - tkEqual)), left, Sum(false));
    }

    int Sum(bool first)
    {
        // The first sum of a variable's right side may grow the variable's
        // text in place, when its last "+" ends the statement.
        const bool grows = std::exchange(growCandidate_, false);
        int left = Product(first);
        while (left >= 0 && (code_ == tkPlus || code_ == tkMinus)) {
            const quint8 op = code_ == tkPlus ? doAdd : doSubtract;
            left = Next() ? Binary(op, left, Product(false)) : -1;
            if (grows && op == doAdd)
                growNode_ = left;
        }
        return left;
    }

    int Product(bool first)
    {
        int left = Postfix(first);
        while (left >= 0 && (code_ == tkStar || code_ == tkSlash || code_ == tkModulo)) {
            const quint8 op = code_ == tkStar ? doMultiply : code_ == tkSlash ? doDivide : doModulo;
            left = Next() ? Binary(op, left, Postfix(false)) : -1;
        }
        return left;
    }

    int Postfix(bool first)
    {
        int node = Factor();
        bool item = false;
        while (node >= 0) {
            if (code_ == tkOpenBracket) {
                if (!Next())
                    return -1;
                const int index = Control(false);
                if (index < 0 || code_ != tkCloseBracket || !Next())
                    return -1;
                node = Binary(doIndex, node, index);
            } else if (code_ == tkDot) {
                if (!Next(true) || code_ != tkIdentifier)
                    return -1;
                TDirectNode field;
                field.op = doField;
                field.left = node;
                field.key = token_->key;
                node = Next() ? Add(std::move(field)) : -1;
            } else {
                break;
            }
            item = true;
        }
        if (first && item && code_ == tkAssign)
            itemTarget_ = node;
        return node;
    }

    int Literal(const TEvalValue& value)
    {
        TDirectNode node;
        node.literal = value;
        return Next() ? Add(std::move(node)) : -1;
    }

    int Factor()
    {
        const TEvalTokenInfo& t = *token_;
        switch (code_) {
        case tkNumber: return Literal(TEvalValue::FromNumber(t.number));
        case tkText: return Literal(TEvalValue::FromText(t.text));
        case tkDate: return Literal(TEvalValue::FromNumber(t.number, TFecha));
        case tkTime: return Literal(TEvalValue::FromNumber(t.number, THora));
        case tkDateTime: return Literal(TEvalValue::FromNumber(t.number, TFechaHora));
        case tkIdentifier: {
            TDirectNode node;
            node.op = doVariable;
            node.key = t.key;
            const int at = Next() ? Add(std::move(node)) : -1;
            reads_.push_back(at);
            return at;
        }
        case tkOpenParen: {
            if (!Next())
                return -1;
            const int inner = Control(false);
            if (inner < 0 || code_ != tkCloseParen || !Next())
                return -1;
            return inner;
        }
        case tkFunction: return Call();
        case tkAt: return BlockCall();
        case tkHash: return Collection();
        case tkPlus:
        case tkMinus:
        case tkNo: {
            TDirectNode node;
            node.op = code_ == tkMinus ? doNegate : code_ == tkPlus ? doPlusSign : doNot;
            if (++nesting_ > kMaxNesting || !Next()) {
                --nesting_;
                return -1;
            }
            node.left = Factor();
            --nesting_;
            return node.left < 0 ? -1 : Add(std::move(node));
        }
        default: return -1;
        }
    }

    TEvalSource& source_;
    const qint32 limit_;
    const quint8 flags_;
    qint32 position_;
    qint32 line_ = 1;
    qint32 column_ = 1;
    TDirectPlan& plan_;
    const TEvalTokenInfo* token_ = nullptr;
    quint8 code_ = tkEnd;
    TEvalTokenInfo scratch_;
    int nesting_ = 0;
    int itemTarget_ = -1;
    bool growCandidate_ = false;
    int growNode_ = -1;
    // The statement's calls, collections and si forms that do something,
    // the nodes that read variables or call built-ins, whether any of them
    // reaches out of the plan, whether script code may run.
    struct TDoneNode {
        int from; // its first node
        int node;
    };
    std::vector<TDoneNode> done_;
    std::vector<int> reads_;
    bool callsOut_ = false;
    bool runsScript_ = false;
    TEvalResume past_; // after the last token of the construct just read
};

// A value copy that skips the text and the counted reference when neither
// side has one: numbers and logic values, most of what the plans move.
[[gnu::always_inline]] inline void CopyValue(TEvalValue& to, const TEvalValue& from)
{
    if (from.Text.isNull() && !from.Ref && to.Text.isNull() && !to.Ref) {
        to.ValueType = from.ValueType;
        to.Logic = from.Logic;
        to.Len = from.Len;
        std::memcpy(&to.Start, &from.Start, sizeof to.Start);
        return;
    }
    to = from;
}

bool WholeIndex(const TEvalValue& index, int count, int& at)
{
    if (index.ValueType != TNumero || std::trunc(index.Number) != index.Number || index.Number < 1 || index.Number > count)
        return false;
    at = static_cast<int>(index.Number);
    return true;
}

// Equality and order as the value rules give them, for the types whose rule
// cannot fail; false for the others.
bool Compare(quint8 op, const TEvalValue& a, const TEvalValue& b, bool& result)
{
    if (a.ValueType != b.ValueType)
        return false;
    int c = 0;
    switch (a.ValueType) {
    case TNada: break;
    case TNumero: {
        // CompareWithin(6, ...), with its tolerance taken once.
        static const double tolerance = PowerOfTen(-6);
        c = std::fabs(a.Number - b.Number) < tolerance ? 0 : (a.Number > b.Number ? 1 : -1);
        break;
    }
    case TTexto: c = CompareTextIgnoringCase(a.Text, b.Text); break;
    case TLogico: c = int(a.Logic) - int(b.Logic); break;
    default: return false;
    }
    switch (op) {
    case doEqual: result = c == 0; break;
    case doNotEqual: result = c != 0; break;
    case doGreater: result = c > 0; break;
    case doLess: result = c < 0; break;
    case doGreaterEqual: result = c >= 0; break;
    default: result = c <= 0; break;
    }
    return true;
}

// Makes a place of the block the current token of the evaluator running
// the plan while it lives: a nested run there would raise its errors with
// that place, and they would become the caller's unchanged.
class TCurrentToken {
public:
    TCurrentToken(TEvalReadState& reading, TTokenPlace place) : reading_(reading), saved_{reading.tokenStart, reading.position}
    {
        reading.tokenStart = place.start;
        reading.position = place.end;
    }
    ~TCurrentToken()
    {
        reading_.tokenStart = saved_.start;
        reading_.position = saved_.end;
    }
    TCurrentToken(const TCurrentToken&) = delete;
    TCurrentToken& operator=(const TCurrentToken&) = delete;

private:
    TEvalReadState& reading_;
    const TTokenPlace saved_;
};

// What a plan runs with: the evaluator whose block it is (its caller's,
// when the block is run directly) and where that evaluator reads.
struct TPlanContext {
    TEvaluator& evaluator;
    TEvalReadState& reading;
    TEvalSource& source;
    quint8 flags;
};

class TPlanRunner {
public:
    TPlanRunner(const TDirectPlan& plan, const TPlanContext& context)
        : plan_(plan), context_(context), variables_(context.evaluator.Variables()),
          sameSource_(&context.source == context.reading.source)
    {
    }

    // After a si: its blocks may have changed the mode or the host, and the
    // plan read the rest of the block with the ones before.
    bool Unchanged() const
    {
        return (context_.evaluator.ExtendedMode() ? sfExtended : 0) == context_.flags && !context_.evaluator.OnFindFunction();
    }

    // An operand: literals and variables, most of them, without a call.
    [[gnu::always_inline]] bool Operand(int at, TEvalValue& out)
    {
        const TDirectNode& n = plan_.nodes[at];
        if (n.op == doLiteral) {
            CopyValue(out, n.literal);
            return true;
        }
        if (n.op != doVariable)
            return Eval(at, out);
        const int found = variables_.IndexOfNormalizedInline(n.key, n.lookup);
        if (found < 0)
            return false;
        CopyValue(out, variables_.Variable(found)->Value);
        return true;
    }

    // False where the reader would raise or act otherwise; `out` is then
    // of no use, and nothing was changed.
    bool Eval(int at, TEvalValue& out)
    {
        const TDirectNode& n = plan_.nodes[at];
        switch (n.op) {
        case doLiteral:
            CopyValue(out, n.literal);
            return true;
        case doVariable: {
            const int found = variables_.IndexOfNormalizedInline(n.key, n.lookup);
            if (found < 0)
                return false;
            CopyValue(out, variables_.Variable(found)->Value);
            return true;
        }
        case doNegate:
        case doPlusSign:
            if (!Operand(n.left, out) || out.ValueType != TNumero)
                return false;
            if (n.op == doNegate)
                out.Number = -out.Number;
            return true;
        case doNot:
            if (!Operand(n.left, out) || out.ValueType != TLogico)
                return false;
            out = TEvalValue::FromLogic(!out.Logic);
            return true;
        case doAdd: return Add(n, out, nullptr);
        case doSubtract:
        case doMultiply:
        case doDivide:
        case doModulo: {
            TEvalValue right;
            if (!Operand(n.left, out) || !Operand(n.right, right) || out.ValueType != TNumero || right.ValueType != TNumero)
                return false;
            return Arithmetic(n.op, out.Number, right.Number);
        }
        case doAnd:
        case doOr: {
            TEvalValue right;
            if (!Operand(n.left, out) || !Operand(n.right, right) || out.ValueType != TLogico || right.ValueType != TLogico)
                return false;
            out = TEvalValue::FromLogic(n.op == doOr ? (out.Logic || right.Logic) : (out.Logic && right.Logic));
            return true;
        }
        case doIndex:
        case doField: {
            if (!Operand(n.left, out))
                return false;
            TEvalPtr<TEVObj> holder;
            if (n.op == doIndex && out.ValueType == TTexto) {
                TEvalValue index;
                int i = 0;
                if (!Operand(n.right, index) || !WholeIndex(index, static_cast<int>(out.Text.size()), i))
                    return false;
                out = TEvalValue::FromText(out.Text.mid(i - 1, 1));
                return true;
            }
            if (!Item(n.op == doIndex ? n.right : -1, n.key, n.lookup, out, holder))
                return false;
            TEvalValue value = holder->Value;
            out = std::move(value);
            return true;
        }
        case doCall: return Call(n, out);
        case doIf: return If(n, out);
        case doBlockCall: return BlockCall(n, out);
        case doList: return List(n, out);
        case doRecord: return Record(n, out);
        default: {
            TEvalValue right;
            bool result = false;
            if (!Operand(n.left, out) || !Operand(n.right, right) || !Compare(n.op, out, right, result))
                return false;
            out = TEvalValue::FromLogic(result);
            return true;
        }
        }
    }

    // A built-in, called as the reader calls it once its arguments are read.
    bool Call(const TDirectNode& n, TEvalValue& out)
    {
        TArgumentList args;
        TEvalValue argument;
        for (int i = n.first; i < n.first + n.count; ++i) {
            if (!Operand(plan_.arguments[i], argument))
                return false;
            args.Add(argument);
        }
        TEvaluator& e = context_.evaluator;
        const TCurrentToken current(context_.reading, n.after);
        TEvalValue result;
        TBuiltinCall call(e);
        try {
            n.builtin(call, *args, result);
        } catch (...) {
            e.RaiseCaughtFailure();
        }
        out = std::move(result);
        return !n.replayed || Did(n, out, false);
    }

    // "@" variable [ "(" args ")" ], the variable holding a block. Its
    // arguments are read before anything is done, as they read nothing the
    // new list of parameters could change.
    bool BlockCall(const TDirectNode& n, TEvalValue& out)
    {
        TEvalValue block;
        if (!Operand(n.left, block) || block.ValueType != TBloque)
            return false;
        TEvaluator& e = context_.evaluator;
        {
            // Given back before the block runs, for the calls inside it.
            TArgumentList args;
            if (!Read(n, args))
                return false;
            const TEvalValue params = e.NewCollection(TLista);
            for (int i = 0; i < n.count; ++i)
                params.List()->Add((*args).Holder(i)->Value);
            e.SetBlockParams(params);
        }
        // A block of another text raises its errors at the token after the call.
        const TCurrentToken current(context_.reading, n.after);
        TEvalValue result;
        e.ExecuteBlock(block, result);
        out = std::move(result);
        return Did(n, out, true);
    }

    bool List(const TDirectNode& n, TEvalValue& out)
    {
        TArgumentList items;
        if (!Read(n, items))
            return false;
        out = context_.evaluator.NewCollection(TLista);
        for (int i = 0; i < n.count; ++i)
            out.List()->Add((*items).Holder(i)->Value);
        return Did(n, out, false);
    }

    bool Record(const TDirectNode& n, TEvalValue& out)
    {
        TArgumentList values;
        if (!Read(n, values))
            return false;
        out = context_.evaluator.NewCollection(TRegistro);
        for (int i = 0; i < n.count; ++i) {
            const TFieldName& name = plan_.fieldNames[n.names + i];
            out.Record()->AddNormalized(name.text, name.key, (*values).Holder(i)->Value);
        }
        return Did(n, out, false);
    }

    // A node's arguments, items or field values.
    bool Read(const TDirectNode& n, TArgumentList& values)
    {
        TEvalValue value;
        for (int i = n.first; i < n.first + n.count; ++i) {
            if (!Operand(plan_.arguments[i], value))
                return false;
            values.Add(value);
        }
        return true;
    }

    // What an expression statement did is kept for the reader, should the
    // statement stop short later. Script code that ran may have changed the
    // mode, and the plan read the rest of the statement with the one before.
    bool Did(const TDirectNode& n, const TEvalValue& value, bool ranScript)
    {
        if (!recording_)
            return true;
        done_[doneCount_++] = TEvalReplayed{n.start, n.past, value};
        return !ranScript || Unchanged();
    }

    // What the last statement run did before it stopped short.
    std::span<TEvalReplayed> Done() { return std::span<TEvalReplayed>(done_, doneCount_); }

    // Every condition is read, as the reader reads them; those up to the
    // chosen one must be logic values. The chosen block runs as a block.
    bool If(const TDirectNode& n, TEvalValue& out)
    {
        const TDirectBranch* chosen = nullptr;
        TEvalValue condition;
        for (int i = n.first; i < n.first + n.count; ++i) {
            const TDirectBranch& branch = plan_.branches[i];
            if (branch.condition < 0) {
                if (!chosen)
                    chosen = &branch;
                continue;
            }
            if (!Operand(branch.condition, condition))
                return false;
            if (!chosen) {
                if (condition.ValueType != TLogico)
                    return false;
                if (condition.Logic)
                    chosen = &branch;
            }
        }
        out = TEvalValue();
        if (chosen)
            context_.evaluator.ExecuteBlock(TEvalValue::FromBlock(&context_.source, chosen->start, chosen->length), out);
        return Did(n, out, true);
    }

    // The holder of a list's item (`index` >= 0) or a record's field.
    bool Item(int index, const QString& key, TLookupCache& lookup, const TEvalValue& object, TEvalPtr<TEVObj>& holder)
    {
        if (index >= 0) {
            TEvalValue at;
            int i = 0;
            if (object.ValueType != TLista || !Operand(index, at) || !WholeIndex(at, object.List()->Count(), i))
                return false;
            holder = object.List()->Holder(i - 1);
            return true;
        }
        if (object.ValueType != TRegistro)
            return false;
        const int found = object.Record()->IndexOfNormalizedInline(key, lookup);
        if (found < 0)
            return false;
        holder = object.Record()->Variable(found);
        return true;
    }

    // "+": numbers, texts, or nothing and nothing. With `grow`, the text of
    // the variable about to take the sum is dropped first, so the sum grows
    // in place (the reader does the same).
    bool Add(const TDirectNode& n, TEvalValue& out, TEvalVariable* grow)
    {
        TEvalValue right;
        if (!Operand(n.left, out) || !Operand(n.right, right) || out.ValueType != right.ValueType)
            return false;
        switch (out.ValueType) {
        case TNada: return true;
        case TNumero:
            out.Number += right.Number;
            return std::isfinite(out.Number);
        case TTexto:
            if (grow && grow->Value.ValueType == TTexto && grow->Value.Text.constData() == out.Text.constData())
                grow->Value.Text = QString();
            out.Text += right.Text;
            return true;
        default: return false;
        }
    }

    static bool Arithmetic(quint8 op, double& a, double b)
    {
        switch (op) {
        case doSubtract:
            a -= b;
            return std::isfinite(a);
        case doMultiply: {
            const bool underflows = a != 0 && b != 0;
            a *= b;
            return std::isfinite(a) && !(a == 0 && underflows);
        }
        case doDivide: {
            if (b == 0)
                return false;
            const bool underflows = a != 0;
            a /= b;
            return std::isfinite(a) && !(a == 0 && underflows);
        }
        default:
            if (RoundHalfAway(b) == 0)
                return false;
            a = RoundedMod(a, b);
            return true;
        }
    }

    // One statement; false before its store when the reader must run it.
    bool Run(const TDirectStatement& s, TEvalValue& value)
    {
        if (s.callsOut && !sameSource_)
            return false;
        if (s.changes)
            return RunChanging(s, value);
        switch (s.kind) {
        case skExpression: return Operand(s.value, value);
        case skSetVariable: {
            const int found = variables_.IndexOfNormalizedInline(s.key, s.lookup);
            if (found < 0)
                return false;
            TEvalVariable* variable = variables_.Variable(found);
            if (!(s.growsText ? Add(plan_.nodes[s.value], value, variable) : Operand(s.value, value)))
                return false;
            CopyValue(variable->Value, value);
            return true;
        }
        case skSetItem: {
            TEvalValue object;
            TEvalPtr<TEVObj> holder;
            if (!Operand(s.object, object) || !Item(s.index, s.key, s.lookup, object, holder) || !Operand(s.value, value))
                return false;
            CopyValue(holder->Value, value);
            return true;
        }
        }
        return false;
    }

    // A statement whose value changes something: once the value is made
    // nothing may stop short, and the target, which the value may have
    // removed, is checked as the reader checks it.
    bool RunChanging(const TDirectStatement& s, TEvalValue& value)
    {
        switch (s.kind) {
        case skExpression: {
            recording_ = true;
            doneCount_ = 0;
            const bool ran = Eval(s.value, value);
            recording_ = false;
            if (ran)
                doneCount_ = 0;
            return ran;
        }
        case skSetVariable: {
            const int found = variables_.IndexOfNormalizedInline(s.key, s.lookup);
            if (found < 0)
                return false;
            const TEvalValue target = TEvalValue::FromVariable(variables_.Variable(found));
            if (!Eval(s.value, value))
                return false;
            TEvalVariable* variable = target.Var();
            if (!variable->Alive) {
                const TCurrentToken current(context_.reading, s.end);
                context_.evaluator.RaiseError(erVariable, variable->Name);
            }
            variable->Value = value;
            return true;
        }
        case skSetItem: {
            TEvalValue object;
            TEvalPtr<TEVObj> holder;
            if (!Operand(s.object, object) || !Item(s.index, s.key, s.lookup, object, holder) || !Eval(s.value, value))
                return false;
            if (!holder->Alive) {
                const TCurrentToken current(context_.reading, s.end);
                context_.evaluator.RaiseError(erIndex);
            }
            holder->Value = value;
            return true;
        }
        }
        return false;
    }

private:
    const TDirectPlan& plan_;
    const TPlanContext& context_;
    TEvalNamedValueList& variables_;
    const bool sameSource_;
    bool recording_ = false;
    TEvalReplayed done_[kMaxDone];
    int doneCount_ = 0;
};

} // namespace

namespace {

bool gDirectBlockRuns = true;

// Blocks run in the reader while the switch is off, when the host
// reclassifies names as they are read, and near the end of the stack
// budget, so a run that is too deep fails exactly where it failed before (a
// block the plans cover takes the reader far less than the margin).
[[gnu::always_inline]] inline bool MayRunDirectly(const TEvalFindFunctionEvent& findFunction, const char* stackBase)
{
    return gDirectBlockRuns && !findFunction
        && stackBase - static_cast<const char*>(__builtin_frame_address(0)) <= kEvalStackBudget - kReaderStackMargin;
}

// The block's plan, compiled on its first run; none when the block at
// `start` was planned with another end.
[[gnu::always_inline]] inline const TDirectPlan* FindPlan(TEvalSource& source, qint32 start, qint32 limit, quint8 flags)
{
    const TDirectPlan* found = source.BlockPlan(start, flags);
    if (!found) {
        auto plan = std::make_shared<TDirectPlan>();
        plan->limit = limit;
        plan->rest = TEvalResume{start, 1, 1};
        TPlanCompiler(source, start, limit, flags, *plan).Compile();
        found = source.KeepBlockPlan(start, flags, std::move(plan));
    }
    return found->limit == limit ? found : nullptr;
}

// Runs the runner's plan as far as it goes: none when the whole block ran
// and `result` is its value, otherwise where the reader takes over, what
// the statement there did being in runner.Done().
[[gnu::always_inline]] inline const TEvalResume* RunPlan(TPlanRunner& runner, const TDirectPlan& plan, TEvalValue& result)
{
    // Each statement's value replaces the one before: the block gives the last.
    TEvalValue value;
    const TEvalResume* rest = plan.complete ? nullptr : &plan.rest;
    bool ranScript = false;
    for (const TDirectStatement& statement : plan.statements) {
        if ((ranScript && !runner.Unchanged()) || !runner.Run(statement, value)) {
            rest = &statement.resume;
            break;
        }
        ++tDirectStatements;
        ranScript = statement.runsScript;
    }
    if (!rest)
        CopyValue(result, value);
    return rest;
}

} // namespace

bool RunBlockDirectly(TEvaluator& evaluator, TEvalSource& source, qint32 start, qint32 limit, TEvalValue& result)
{
    if (!MayRunDirectly(evaluator.hooks_->findFunction, evaluator.reading_->stackBase))
        return false;
    const quint8 flags = evaluator.extendedMode_ ? sfExtended : 0;
    const TDirectPlan* plan = FindPlan(source, start, limit, flags);
    if (!plan)
        return false;
    const TPlanContext context{evaluator, *evaluator.reading_, source, flags};
    TPlanRunner runner(*plan, context);
    const TEvalResume* rest = RunPlan(runner, *plan, result);
    if (!rest)
        return true;
    evaluator.ResumeAt(*rest, start, runner.Done());
    return false;
}

void TEvaluator::ResumeAt(const TEvalResume& at, qint32 start, std::span<TEvalReplayed> done)
{
    if (!done.empty()) {
        if (!replay_)
            replay_ = std::make_unique<TEvalReplay>();
        replay_->done.assign(std::make_move_iterator(done.begin()), std::make_move_iterator(done.end()));
        replay_->next = 0;
    } else if (at.position == start) {
        return;
    }
    resumePosition_ = at.position;
    resumeLine_ = at.line;
    resumeColumn_ = at.column;
}

TLoopBlock::TLoopBlock(TEvaluator& evaluator, const TEvalValue& block) : evaluator_(evaluator), block_(block)
{
    // The turns that would fail ExecuteBlock's checks go through it and fail there.
    if (!evaluator.running_ || block.ValueType != TBloque || block.Len == 0 || !MayRunDirectly(evaluator.hooks_->findFunction, evaluator.reading_->stackBase))
        return;
    flags_ = evaluator.extendedMode_ ? sfExtended : 0;
    const qint32 start = static_cast<qint32>(block.Start);
    plan_ = FindPlan(*block.Source(), start, start + block.Len, flags_);
}

void TLoopBlock::Run(TEvalValue& result)
{
    TEvaluator& e = evaluator_;
    // Whatever a turn may change that a block run looks at is looked at again.
    if (!plan_ || (e.extendedMode_ ? sfExtended : 0) != flags_ || !MayRunDirectly(e.hooks_->findFunction, e.reading_->stackBase)) {
        e.ExecuteBlock(block_, result);
        return;
    }
    const qint32 start = static_cast<qint32>(block_.Start);
    TEvalSource* source = block_.Source();
    const TPlanContext context{e, *e.reading_, *source, flags_};
    TPlanRunner runner(*plan_, context);
    const TEvalResume* rest = RunPlan(runner, *plan_, result);
    if (!rest)
        return;
    e.ResumeAt(*rest, start, runner.Done());
    e.RunNested(source, start, start + block_.Len, source == e.reading_->source, result);
}

bool DirectBlockRuns()
{
    return gDirectBlockRuns;
}

void SetDirectBlockRuns(bool on)
{
    gDirectBlockRuns = on;
}

quint64 DirectStatementsRun()
{
    return tDirectStatements;
}
