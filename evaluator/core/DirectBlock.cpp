#include "evaluator/core/DirectBlock.h"

#include "evaluator/core/ArgumentList.h"
#include "evaluator/core/BuiltinSupport.h"
#include "evaluator/core/DirectPlan.h"
#include "evaluator/core/EvalReader.h"
#include "evaluator/core/Parser.h"
#include "evaluator/core/Tokenizer.h"
#include "framework/core/NumberUtils.h"
#include "framework/core/SpanishLocale.h"

#include <cstddef>
#include <cstring>
#include <cmath>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// The runner evaluates a plan's nodes (DirectPlan.h) with every check the
// reader makes turned into a "not here" answer.

namespace {

constexpr std::ptrdiff_t kReaderStackMargin = 256 * 1024;

thread_local quint64 tDirectStatements = 0;
// What the expression statements being run have done, the innermost last:
// each runner keeps its own from where it started.
thread_local std::vector<TEvalReplayed> tDone;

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
    case TNumero: c = std::fabs(a.Number - b.Number) < kSixDigitTolerance ? 0 : (a.Number > b.Number ? 1 : -1); break;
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

// The values of a list's items or a record's fields, read before the
// collection is made.
class TReadValues {
public:
    explicit TReadValues(int count)
    {
        if (count > kInPlace)
            more_.resize(static_cast<std::size_t>(count));
    }
    TEvalValue& operator[](int i) { return more_.empty() ? inPlace_[i] : more_[static_cast<std::size_t>(i)]; }

private:
    static constexpr int kInPlace = 4;
    TEvalValue inPlace_[kInPlace];
    std::vector<TEvalValue> more_;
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
        : plan_(plan), context_(context), variables_(context.evaluator.Variables())
    {
    }

    const TEvalNamedValueList& Variables() const { return variables_; }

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
            out.Assign(n.literal);
            return true;
        }
        if (n.op != doVariable)
            return Eval(at, out);
        const TEvalValue* value = Variable(n);
        if (!value)
            return false;
        out.Assign(*value);
        return true;
    }

    // A variable node's value, where it stands; none when there is no such variable.
    [[gnu::always_inline]] const TEvalValue* Variable(const TDirectNode& n)
    {
        const int found = variables_.IndexOfNormalizedInline(n.key, n.lookup);
        return found < 0 ? nullptr : &variables_.Variable(found)->Value;
    }

    // Any node but a literal or a variable, which only Operand reads. False
    // where the reader would raise or act otherwise; `out` is then of no
    // use, and nothing was changed.
    bool Eval(int at, TEvalValue& out)
    {
        const TDirectNode& n = plan_.nodes[at];
        switch (n.op) {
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
            SetLogic(out, !out.Logic);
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
            SetLogic(out, n.op == doOr ? (out.Logic || right.Logic) : (out.Logic && right.Logic));
            return true;
        }
        case doIndex:
        case doField: {
            // A variable's list or record is looked into where it stands,
            // when nothing read on the way can change the variable.
            if (plan_.nodes[n.left].op == doVariable && (n.op == doField || plan_.nodes[n.right].op <= doVariable)) {
                const TEvalValue* object = Variable(plan_.nodes[n.left]);
                if (!object)
                    return false;
                if (object->ValueType != TTexto) {
                    TEVObj* holder = nullptr;
                    if (!Item(n.op == doIndex ? n.right : -1, n.key, n.lookup, *object, holder))
                        return false;
                    out.Assign(holder->Value);
                    return true;
                }
            }
            if (!Operand(n.left, out))
                return false;
            TEVObj* holder = nullptr;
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
            SetLogic(out, result);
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
        TEvalValue params;
        if (!NewList(n, params))
            return false;
        e.SetBlockParams(params);
        // A block of another text raises its errors at the token after the call.
        const TCurrentToken current(context_.reading, n.after);
        TEvalValue result;
        e.ExecuteBlock(block, result);
        out = std::move(result);
        return Did(n, out, true);
    }

    bool List(const TDirectNode& n, TEvalValue& out) { return NewList(n, out) && Did(n, out, false); }

    // A new list of the node's arguments or items, read first.
    bool NewList(const TDirectNode& n, TEvalValue& list)
    {
        TReadValues items(n.count);
        if (!Read(n, items))
            return false;
        list = context_.evaluator.NewCollection(TLista);
        TEvalValueList& made = *list.List();
        made.Reserve(n.count);
        for (int i = 0; i < n.count; ++i)
            made.Add(items[i]);
        return true;
    }

    bool Record(const TDirectNode& n, TEvalValue& out)
    {
        TReadValues values(n.count);
        if (!Read(n, values))
            return false;
        out = context_.evaluator.NewCollection(TRegistro);
        TEvalNamedValueList& record = *out.Record();
        record.Reserve(n.count);
        for (int i = 0; i < n.count; ++i) {
            const TFieldName& name = plan_.fieldNames[n.names + i];
            const TEvalValue& value = values[name.value];
            if (n.fieldsInOrder)
                record.AppendInOrder(name.text, name.key, value);
            else
                record.AddNormalized(name.text, name.key, value);
        }
        return Did(n, out, false);
    }

    // A node's arguments, items or field values.
    bool Read(const TDirectNode& n, TReadValues& values)
    {
        for (int i = 0; i < n.count; ++i) {
            if (!Operand(plan_.arguments[n.first + i], values[i]))
                return false;
        }
        return true;
    }

    // What an expression statement did is kept for the reader, should the
    // statement stop short later. Script code that ran may have changed the
    // mode, and the plan read the rest of the statement with the one before.
    bool Did(const TDirectNode& n, const TEvalValue& value, bool ranScript)
    {
        return !recording_ || Keep(n, value, ranScript);
    }

    [[gnu::noinline]] bool Keep(const TDirectNode& n, const TEvalValue& value, bool ranScript)
    {
        tDone.push_back(TEvalReplayed{n.start, n.past, value});
        return !ranScript || Unchanged();
    }

    // What the last statement run did before it stopped short, until Forget.
    std::span<TEvalReplayed> Done()
    {
        return doneBase_ == kNoneDone ? std::span<TEvalReplayed>() : std::span<TEvalReplayed>(tDone).subspan(doneBase_);
    }
    void Forget()
    {
        if (doneBase_ == kNoneDone)
            return;
        tDone.resize(doneBase_);
        doneBase_ = kNoneDone;
    }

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
    bool Item(int index, const QString& key, TLookupCache& lookup, const TEvalValue& object, TEVObj*& holder)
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

    // The same, kept while the value to store there is made.
    bool KeptItem(int index, const QString& key, TLookupCache& lookup, const TEvalValue& object, TEvalPtr<TEVObj>& kept)
    {
        TEVObj* holder = nullptr;
        if (!Item(index, key, lookup, object, holder))
            return false;
        kept = holder;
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

    // `out`, an operand's value, becomes the logic value `b`, as FromLogic
    // makes it; most operands hold no text and refer to nothing.
    static void SetLogic(TEvalValue& out, bool b)
    {
        if (!out.Text.isNull() || out.Ref) {
            out = TEvalValue::FromLogic(b);
            return;
        }
        out.ValueType = TLogico;
        out.Logic = b ? 1 : 0;
        out.Len = 0;
        out.Number = 0;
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
        if (s.callsOut && &context_.source != context_.reading.source)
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
            variable->Value.Assign(value);
            return true;
        }
        case skSetItem: {
            TEvalValue object;
            TEvalPtr<TEVObj> holder;
            if (!Operand(s.object, object) || !KeptItem(s.index, s.key, s.lookup, object, holder) || !Operand(s.value, value))
                return false;
            holder->Value.Assign(value);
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
            // One thing done, as the whole value: nothing can stop short after it.
            if (!s.replays)
                return Eval(s.value, value);
            doneBase_ = tDone.size();
            recording_ = true;
            bool ran = false;
            try {
                ran = Eval(s.value, value);
            } catch (...) {
                recording_ = false;
                Forget();
                throw;
            }
            recording_ = false;
            if (ran)
                Forget();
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
            if (!Operand(s.object, object) || !KeptItem(s.index, s.key, s.lookup, object, holder) || !Eval(s.value, value))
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
    bool recording_ = false; // an expression statement that may be read again runs
    // Where the entries of the statement being recorded start in tDone.
    static constexpr std::size_t kNoneDone = ~std::size_t(0);
    std::size_t doneBase_ = kNoneDone;
};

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
        CompilePlan(source, start, limit, flags, *plan);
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
        result.Assign(value);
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
    runner.Forget();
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

// A block a loop runs turn after turn, each turn as
// evaluator.ExecuteBlock(block, result).
class TLoopBlock {
public:
    // `block` must outlive this.
    TLoopBlock(TEvaluator& evaluator, const TEvalValue& block) : evaluator_(evaluator), block_(block)
    {
        // The turns that would fail ExecuteBlock's checks go through it and fail there.
        if (!evaluator.running_ || block.ValueType != TBloque || block.Len == 0 || !MayRunDirectly(evaluator.hooks_->findFunction, evaluator.reading_->stackBase))
            return;
        flags_ = evaluator.extendedMode_ ? sfExtended : 0;
        const qint32 start = static_cast<qint32>(block.Start);
        plan_ = FindPlan(*block.Source(), start, start + block.Len, flags_);
    }

    [[gnu::always_inline]] void Run(TEvalValue& result)
    {
        TEvaluator& e = evaluator_;
        // Whatever a turn may change that a block run looks at is looked at again.
        if (!plan_ || (e.extendedMode_ ? sfExtended : 0) != flags_ || !MayRunDirectly(e.hooks_->findFunction, e.reading_->stackBase)) {
            e.ExecuteBlock(block_, result);
            return;
        }
        // A host called during a turn may have given the evaluator another's
        // variables: the runner is made again for them.
        if (!runner_ || &runner_->Variables() != &e.Variables()) {
            runner_.reset();
            context_.emplace(TPlanContext{e, *e.reading_, *block_.Source(), flags_});
            runner_.emplace(*plan_, *context_);
        }
        const TEvalResume* rest = RunPlan(*runner_, *plan_, result);
        if (rest)
            RunRest(*rest, result);
    }

private:
    [[gnu::noinline]] void RunRest(const TEvalResume& rest, TEvalValue& result)
    {
        TEvaluator& e = evaluator_;
        const qint32 start = static_cast<qint32>(block_.Start);
        TEvalSource* source = block_.Source();
        e.ResumeAt(rest, start, runner_->Done());
        runner_->Forget();
        e.RunNested(source, start, start + block_.Len, source == e.reading_->source, result);
    }

    TEvaluator& evaluator_;
    const TEvalValue& block_;
    const TDirectPlan* plan_ = nullptr; // none: every turn is a block run
    quint8 flags_ = 0;
    std::optional<TPlanContext> context_;
    std::optional<TPlanRunner> runner_; // runs with context_
};

void RunLoop(TEvaluator& evaluator, const TEvalValue& condition, const TEvalValue& body, bool conditionFirst)
{
    TLoopBlock turn(evaluator, body);
    TLoopBlock test(evaluator, condition);
    TEvalValue ignored;
    if (!conditionFirst)
        turn.Run(ignored);
    for (;;) {
        TEvalValue holds;
        test.Run(holds);
        if (holds.ValueType != TLogico)
            evaluator.CheckType(holds.ValueType, TLogico);
        if (!holds.Logic)
            return;
        evaluator.CheckInterruption();
        turn.Run(ignored);
    }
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
