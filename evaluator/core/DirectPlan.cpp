/*
 * Compiles a block's tokens into a TDirectPlan by recursive descent. Compile walks the separated
 * statements, and each goes through Parts and down the operand levels, from Control to Factor.
 * Each level appends nodes to the plan and returns the index of the node it built, or -1 to give
 * up. A -1 anywhere ends compilation: the plan keeps the statements already finished, and rest
 * gets the reading state before the failing one. While a statement is read, done_ and reads_
 * collect what it does and what it reads, so Statement can decide whether the reader could take
 * over mid-statement.
 */
#include "evaluator/core/DirectPlan.h"

#include "evaluator/core/Tokenizer.h"

#include <algorithm>
#include <utility>
#include <vector>

// The compiler reads a block's tokens as the reader would, one grammar level
// per routine, and gives up on a statement at the first thing outside the
// subset.

namespace {

// Operand trees deeper than this are left to the reader, so a direct run
// stays within a small, fixed stack.
constexpr int kMaxHeight = 32;
// Bounds the compiler's own recursion through Control (parentheses, indexes, arguments,
// conditions, record values) and through chains of unary signs; deeper input goes to the reader.
constexpr int kMaxNesting = 16;

// Lives for one CompilePlan call and writes straight into the caller's plan, so nodes appended by
// a statement that then fails stay in the lists, with no statement referring to them.
class TPlanCompiler {
public:
    TPlanCompiler(TEvalSource& source, qint32 start, qint32 limit, quint8 flags, TDirectPlan& plan)
        : source_(source), limit_(limit), flags_(flags), position_(start), plan_(plan)
    {
    }

    void Compile()
    {
        // A statement's resume is the state before its first token: the block's start for the
        // first, and just past the separator for the others.
        TEvalResume before = State();
        if (!Next()) {
            plan_.rest = before;
            return;
        }
        for (;;) {
            // Empty statements, such as a separator after another, add nothing; an empty block
            // leaves the loop at once with complete set and no statements.
            if (code_ != tkSeparator && code_ != tkEnd) {
                TDirectStatement statement;
                statement.resume = before;
                if (!Statement(statement)) {
                    plan_.rest = before;
                    return;
                }
                plan_.statements.push_back(std::move(statement));
            }
            // A compiled statement always stops at a separator or the end, so only the end leaves
            // here.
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
        // On a scan error the position, line and column stay where they were, and the caller gives
        // up on the statement.
        if (t->errorCode != 0)
            return false;
        t->toEnd.Apply(line_, column_);
        position_ = t->end;
        token_ = t;
        code_ = t->code;
        // With `plain`, keyword tokens from tkSi to tkFunction count as identifiers: field names
        // may be spelled like keywords, and a skipped branch block is only counted for braces.
        if (plain && (code_ == tkIdentifier || (code_ >= tkSi && code_ <= tkFunction)))
            code_ = tkIdentifier;
        return true;
    }

    // `below`: the height of operands other than left and right.
    int Add(TDirectNode node, int below = 0)
    {
        // Example: operands of heights 3 and 5 under arguments of height 7 give 8; above 32 the
        // node is not stored and -1 sends the statement to the reader.
        node.height = 1 + std::max({below, node.left < 0 ? 0 : plan_.nodes[node.left].height, node.right < 0 ? 0 : plan_.nodes[node.right].height});
        if (node.height > kMaxHeight)
            return -1;
        plan_.nodes.push_back(std::move(node));
        return static_cast<int>(plan_.nodes.size()) - 1;
    }

    int Binary(quint8 op, int left, int right)
    {
        // A failed operand fails the operator, so -1 rises through every level to Statement.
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
        // The trackers are per statement; an earlier statement's effects have already happened
        // when a later one stops short.
        done_.clear();
        reads_.clear();
        callsOut_ = false;
        runsScript_ = false;
        if (!Parts(statement))
            return false;
        // A store may hold only one doing construct, and it must be its whole right side. With a
        // changing f, `v = f(x)` compiles and `v = f(x) + 1` goes to the reader.
        if (!done_.empty() && !(statement.kind == skExpression ? Replayable() : done_.size() == 1 && done_[0].node == statement.value))
            return false;
        statement.changes = !done_.empty();
        // False only when the expression is its single doing construct, like `f(x)` alone; `f(x) +
        // 1` and even `x + 1` set it.
        statement.replays = statement.kind == skExpression && !(done_.size() == 1 && done_[0].node == statement.value);
        statement.callsOut = callsOut_;
        statement.runsScript = runsScript_;
        statement.end = TTokenPlace{token_->start, position_};
        return true;
    }

    // statement: name "=" value | item "=" value | value
    bool Parts(TDirectStatement& statement)
    {
        // Peeking reads the next code without moving the reading state.
        if (code_ == tkIdentifier && source_.PeekCode(position_, limit_, flags_) == tkAssign) {
            statement.kind = skSetVariable;
            statement.key = token_->key;
            if (!Next() || !Next())
                return false;
            // Example: in `t = t + a + b` the outer add is both growNode_ and the value, so
            // growsText holds; in `t = t + a - b` or `t = t + a > b` the value is another node and
            // it does not.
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
        // The left side must be exactly the item Postfix marked. In `a[1] = 2` the marked node is
        // the whole value; in `x + a[1] = 2` no mark is made.
        if (code_ != tkAssign || itemTarget_ != value)
            return false;
        const TDirectNode& item = plan_.nodes[value];
        statement.kind = skSetItem;
        statement.object = item.left;
        // A field step has no right operand, so index stays -1 and key names the field.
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
        // Loops are never planned: mientras or haz where an operand starts sends the statement to
        // the reader.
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
        // Every node of the conditions lies between from and the si node, which is how Replayable
        // tells what is inside it.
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
                // Branch blocks are passed over, not compiled, so only condition heights count.
                below = std::max(below, plan_.nodes[branch.condition].height);
            }
            if (!Branch(branch))
                return -1;
            branches.push_back(branch);
            if (last || code_ != tkSino)
                break;
            if (!Next())
                return -1;
            // `sino si` continues with another conditioned branch; a bare sino takes one last
            // block.
            if (code_ == tkSi) {
                if (!Next())
                    return -1;
            } else {
                last = true;
            }
        }
        TDirectNode node;
        node.op = doIf;
        // Taken after the loop, since a si nested in a condition appends its own branches first.
        node.first = static_cast<int>(plan_.branches.size());
        node.count = static_cast<int>(branches.size());
        plan_.branches.insert(plan_.branches.end(), branches.begin(), branches.end());
        // Set whatever the branches hold, since their blocks are not compiled.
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
        // Example: a "{" at 10 whose matching "}" is at 18 gives start 11 and length 7, excluding
        // both braces. Reaching the end, or a token that fails to scan, fails.
        for (int depth = 1; depth > 0;) {
            if (!Next(true) || code_ == tkEnd)
                return false;
            if (code_ == tkOpenBrace)
                ++depth;
            else if (code_ == tkCloseBrace)
                --depth;
        }
        branch.length = token_->start - branch.start;
        // The state just after the closing brace, taken before the next token is scanned.
        past_ = State();
        return Next();
    }

    // built-in [ "(" args ")" ]
    int Call()
    {
        const int from = static_cast<int>(plan_.nodes.size());
        const qint32 begin = token_->start;
        const TKeyWordObject& entry = KeywordTable()[token_->keyword];
        // Taken before Next, so right after the name, for a call without parentheses; Arguments
        // moves it past the ")".
        past_ = State();
        if (!entry.Fn || entry.Run == brReaderOnly || !Next())
            return -1;
        TDirectNode node;
        node.op = doCall;
        node.builtin = entry.Fn;
        int below = 0;
        if (code_ == tkOpenParen && !Arguments(node, below))
            return -1;
        // The token following the call, current while the built-in runs.
        node.after = TTokenPlace{token_->start, position_};
        callsOut_ = true;
        // Only brChanges calls are replayed. Other calls are plain nodes counted as reads, so a
        // pure call before a doing one makes an expression non-replayable.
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
        // `@name = ...` is an assignment and any target other than a plain name is not planned;
        // both go to the reader.
        if (!Next() || code_ != tkIdentifier || source_.PeekCode(position_, limit_, flags_) == tkAssign)
            return -1;
        TDirectNode node;
        node.op = doBlockCall;
        past_ = State();
        // The variable node built here lies inside the block call's range, so Replayable never
        // counts it as an outside read.
        node.left = Factor();
        if (node.left < 0)
            return -1;
        int below = 0;
        if (code_ == tkOpenParen && !Arguments(node, below))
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
            if (!Arguments(node, below))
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
            // value is the field's place as written, kept when the names are sorted below.
            TFieldName name{token_->text, token_->key, static_cast<int>(names.size())};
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
        // Fields written each once are added in key order, without a search;
        // a repeated one fails as it is added, in the order written.
        std::vector<TFieldName> sorted = names;
        // Example: `#[b: 1, a: 2]` stores a (value 1) then b (value 0) with fieldsInOrder; `#[a:
        // 1, a: 2]` keeps both a's as written.
        std::stable_sort(sorted.begin(), sorted.end(), [](const TFieldName& a, const TFieldName& b) { return CompareNameKeys(a.key, b.key) < 0; });
        node.fieldsInOrder = std::adjacent_find(sorted.begin(), sorted.end(), [](const TFieldName& a, const TFieldName& b) { return a.key == b.key; }) == sorted.end();
        const std::vector<TFieldName>& added = node.fieldsInOrder ? sorted : names;
        plan_.fieldNames.insert(plan_.fieldNames.end(), added.begin(), added.end());
        return Done(std::move(node), below, from, begin);
    }

    // "(" [ value { sep value } ] ")" with the open parenthesis current;
    // empty only for a list, "#()".
    bool Arguments(TDirectNode& node, int& below)
    {
        std::vector<int> arguments;
        if (!Next())
            return false;
        // Only a list may be empty: `f()` fails at the ")" and goes to the reader.
        const bool empty = node.op == doList && code_ == tkCloseParen;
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
        if (code_ != tkCloseParen)
            return false;
        past_ = State();
        if (!Next())
            return false;
        // Taken after the values, since nested calls and lists append their own arguments first.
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
        // A node over the height limit is not recorded; its -1 ends the statement.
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
        // Example, with a changing f: in `x + f(1)`, x is node 0, outside f's range and before f's
        // node 2, so it is refused; `f(x) + g(y)` keeps each read inside its call and passes.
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
        // Or and And fold left: `a o b o c` is `(a o b) o c`.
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
        // One comparison only: a second one in a row stays current, which no caller accepts, so
        // the statement goes to the reader.
        if (left < 0 || op < tkEqual || op > tkLessEqual)
            return left;
        if (!Next())
            return -1;
        // Relies on the tokens tkEqual..tkLessEqual having the same order as doEqual..doLessEqual.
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
        // Index and field steps chain left to right: in `r.a[1]` the index applies to the field.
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
        // Only the statement's first operand can become a store target.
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
            // Parentheses add no node, so `(a)` and `a` compile alike.
            return inner;
        }
        case tkFunction: return Call();
        case tkAt: return BlockCall();
        case tkHash: return Collection();
        case tkPlus:
        case tkMinus:
        case tkNo: {
            TDirectNode node;
            // A sign or no takes one factor only: `-2 * 3` negates 2, then multiplies. Chains of
            // signs count toward the nesting limit.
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
    // Postfix sets this on the first operand when an item step is followed by "="; Parts compares
    // it with the left side.
    int itemTarget_ = -1;
    bool growCandidate_ = false;
    // The last add of the right side's first sum, or -1.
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

} // namespace

void CompilePlan(TEvalSource& source, qint32 start, qint32 limit, quint8 flags, TDirectPlan& plan)
{
    // Leaves rest as the caller set it when the plan is complete; otherwise Compile overwrites it.
    TPlanCompiler(source, start, limit, flags, plan).Compile();
}
