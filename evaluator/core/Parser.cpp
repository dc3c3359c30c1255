#include "evaluator/core/Parser.h"

#include "evaluator/core/Keywords.h"
#include "framework/core/NumberUtils.h"
#include "framework/core/SpanishLocale.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>

// Reading and evaluating are one pass: each routine below reads one construct
// and gives its value. The reading state (position, line, column, current
// token) lives in the evaluator; a nested evaluator reads a slice of the same
// source. Every error goes through RaiseError, which records the position of
// the current token.

struct TEvaluator::THooks {
    TEvalGetValueEvent getValue;
    TEvalFindFunctionEvent findFunction;
    TEvalExecFunctionEvent execFunction;
    TGetActualEvent getActual;
    TWriteActualEvent writeActual;
    TObjectEvent object;
    TMoverControlEvent moverControl;
    TEvalPrintTarget* printTarget = nullptr;
    TVlConnectionCS* sqlConnection = nullptr;
    TObjectEvalList dataSets;
};

namespace {

enum TParseMode { pmValue, pmReference, pmTarget };

std::function<bool()>& InterruptionCheck()
{
    static std::function<bool()> check;
    return check;
}

struct TErrorWindow {
    bool show = false;
    std::function<bool(TEvaluator&)> window;
};

TErrorWindow& ErrorWindow()
{
    static TErrorWindow errorWindow;
    return errorWindow;
}

// Scripts recurse through the C++ stack (parentheses, blocks calling
// blocks); past this many bytes a run fails instead of overflowing.
constexpr std::ptrdiff_t kStackBudget = 2 * 1024 * 1024;
thread_local const char* tStackBase = nullptr;

struct TStackScope {
    bool owner = false;
    TStackScope()
    {
        if (!tStackBase) {
            tStackBase = static_cast<const char*>(__builtin_frame_address(0));
            owner = true;
        }
    }
    ~TStackScope()
    {
        if (owner)
            tStackBase = nullptr;
    }
};

bool StackExhausted(const char* base)
{
    return base && base - static_cast<const char*>(__builtin_frame_address(0)) > kStackBudget;
}

bool StackExhausted()
{
    return StackExhausted(tStackBase);
}

const QString kTooDeep = QStringLiteral("Demasiados niveles de anidamiento");

bool IsWhole(double n)
{
    return std::trunc(n) == n;
}

} // namespace

void SetInterruptionCheck(std::function<bool()> check)
{
    InterruptionCheck() = std::move(check);
}

bool ShowEvaluatorErrors()
{
    return ErrorWindow().show;
}

void SetShowEvaluatorErrors(bool on)
{
    ErrorWindow().show = on;
}

void SetEvaluatorErrorWindow(std::function<bool(TEvaluator& evaluator)> window)
{
    ErrorWindow().window = std::move(window);
}

// ---------------------------------------------------------------------------
// The reader: grammar routines over the evaluator's reading state.

struct TEvalReader {
    TEvaluator& e;

    quint8 Tok() const { return e.tokenCode_; }

    // Reads the next token; `plain` reads words as identifiers (field names).
    void Next(bool plain = false)
    {
        const quint8 flags = (e.extendedMode_ ? sfExtended : 0) | (e.inBrackets_ ? sfBrackets : 0);
        const TEvalTokenInfo* t = e.source_->Scan(e.position_, e.limit_, flags, e.scratch_);
        e.token_ = t;
        t->toEnd.Apply(e.line_, e.column_);
        e.position_ = t->end;
        e.tokenStart_ = t->start;
        e.tokenCode_ = t->code;
        if (t->errorCode != 0) {
            e.tokenStart_ = t->errorStart;
            e.RaiseError(t->errorCode, TEvaluator::ErrorMessage(t->errorCode));
        }
        if (plain) {
            if (IsWord(t->code))
                e.tokenCode_ = tkIdentifier;
        } else if (t->code == tkIdentifier && e.hooks_->findFunction) {
            int id = 0;
            if (e.hooks_->findFunction(&e, t->text, id)) {
                e.tokenCode_ = tkHostFunction;
                e.hostFunction_ = id;
            }
        }
    }

    static bool IsWord(quint8 code) { return code == tkIdentifier || (code >= tkSi && code <= tkFunction); }

    // The code of the token after the current one, without reading it.
    quint8 PeekCode()
    {
        const quint8 flags = (e.extendedMode_ ? sfExtended : 0) | (e.inBrackets_ ? sfBrackets : 0);
        TEvalTokenInfo scratch;
        return e.source_->Scan(e.position_, e.limit_, flags, scratch)->code;
    }

    QString Describe() const
    {
        const TEvalTokenInfo& t = *e.token_;
        switch (e.tokenCode_) {
        case tkChar: return QStringLiteral("carácter '") + t.text + QLatin1Char('\'');
        case tkNumber: return QStringLiteral("número ") + FloatToStr(t.number);
        case tkText: return QStringLiteral("texto '") + t.text + QLatin1Char('\'');
        case tkDate: return QStringLiteral("fecha '") + DateToStr(t.number) + QLatin1Char('\'');
        case tkTime: return QStringLiteral("hora '") + TimeToStr(t.number) + QLatin1Char('\'');
        case tkDateTime:
            return QStringLiteral("fecha con hora '") + DateTimeToStr(t.number) + QLatin1Char('\'');
        case tkIdentifier: return QStringLiteral("identificador '") + t.text + QLatin1Char('\'');
        default: return TokenDisplayName(e.tokenCode_);
        }
    }

    [[noreturn]] void Unexpected()
    {
        e.RaiseError(4, TEvaluator::ErrorMessage(4) + QStringLiteral(": ") + Describe() + QStringLiteral(" inesperado"));
    }

    [[noreturn]] void Expected(quint8 code)
    {
        e.RaiseError(3, TEvaluator::ErrorMessage(3) + QStringLiteral(": se esperaba ") + TokenDisplayName(code) + QStringLiteral(", se encontró ") + Describe());
    }

    void Expect(quint8 code, bool plainAfter = false)
    {
        if (Tok() != code)
            Expected(code);
        Next(plainAfter);
    }

    // A host's own evaluation error becomes ours.
    template <typename Call>
    TEvalValue CallHost(Call&& call)
    {
        try {
            return call();
        } catch (const EEvalEventError& error) {
            e.RaiseError(error.Code(), error.Text());
        }
    }

    // A variable reference gives its variable's value.
    TEvalValue Deref(const TEvalValue& v)
    {
        if (v.ValueType == TVariable) {
            if (!v.Var()->Alive)
                e.RaiseError(11, TEvaluator::ErrorMessage(11) + QStringLiteral(": ") + v.Var()->Name);
            return v.Var()->Value;
        }
        return v;
    }

    void CheckItem(const TEVObj* holder)
    {
        if (!holder->Alive)
            e.RaiseError(2, TEvaluator::ErrorMessage(2));
    }

    void CheckMath(double result, quint8 faultWhenZero)
    {
        if (std::isnan(result))
            e.RaiseError(19, TEvaluator::ErrorMessage(19));
        if (std::isinf(result))
            e.RaiseError(16, TEvaluator::ErrorMessage(16));
        if (result == 0 && faultWhenZero)
            e.RaiseError(17, TEvaluator::ErrorMessage(17));
    }

    // script: statement { sep statement }
    TEvalValue Script()
    {
        TEvalValue result;
        for (;;) {
            if (Tok() != tkSeparator && Tok() != tkEnd)
                result = Statement();
            if (Tok() != tkSeparator)
                return result;
            Next();
        }
    }

    // statement: control [ "=" statement ]
    TEvalValue Statement()
    {
        TEvalValue left = Control(pmTarget);
        if (Tok() != tkAssign)
            return left;
        Next();
        e.pendingTarget_ = left.ValueType == TVariable ? left.Var() : nullptr;
        TEvalValue right = Statement();
        switch (left.ValueType) {
        case TTexto:
            e.SetVariable(left.Text, right);
            break;
        case TVariable:
            Deref(left);
            left.Var()->Value = right;
            break;
        case TLValue:
            CheckItem(left.Holder());
            left.Holder()->Value = right;
            break;
        default:
            e.CheckType(left.ValueType, TVariable);
        }
        return right;
    }

    // control: si ... | mientras ... | haz ... | or
    TEvalValue Control(TParseMode mode)
    {
        if (StackExhausted(e.stackBase_))
            e.RaiseError(2, kTooDeep);
        if (Tok() == tkSi || Tok() == tkMientras || Tok() == tkHaz)
            e.pendingTarget_ = nullptr;
        switch (Tok()) {
        case tkSi: return If();
        case tkMientras: return While();
        case tkHaz: return DoWhile();
        default: return Or(mode);
        }
    }

    // The branches and loop parts of the control forms must be written blocks.
    TEvalValue BlockArgument()
    {
        if (Tok() != tkOpenBrace)
            Expected(tkOpenBrace);
        return Block();
    }

    // A condition given as a block is run to obtain it.
    TEvalValue Condition(TEvalValue cond)
    {
        if (cond.ValueType == TBloque) {
            TEvalValue value;
            e.ExecuteBlock(cond, value);
            cond = value;
        }
        e.CheckType(cond.ValueType, TLogico);
        return cond;
    }

    // si cond entonces {..} { sino si cond entonces {..} } [ sino {..} ]
    TEvalValue If()
    {
        Next();
        bool chosen = Condition(Control(pmValue)).Logic != 0;
        Expect(tkEntonces);
        TEvalValue branch = BlockArgument();
        TEvalValue chosenBlock;
        if (chosen)
            chosenBlock = branch;
        while (Tok() == tkSino) {
            Next();
            if (Tok() == tkSi) {
                Next();
                TEvalValue cond = Control(pmValue);
                bool take = false;
                if (!chosen)
                    take = Condition(cond).Logic != 0;
                Expect(tkEntonces);
                branch = BlockArgument();
                if (take) {
                    chosen = true;
                    chosenBlock = branch;
                }
            } else {
                branch = BlockArgument();
                if (!chosen) {
                    chosen = true;
                    chosenBlock = branch;
                }
                break;
            }
        }
        TEvalValue result;
        if (chosen)
            e.ExecuteBlock(chosenBlock, result);
        return result;
    }

    bool LoopCondition(const TEvalValue& block)
    {
        TEvalValue cond;
        e.ExecuteBlock(block, cond);
        e.CheckType(cond.ValueType, TLogico);
        return cond.Logic != 0;
    }

    // mientras {cond} haz {body}
    TEvalValue While()
    {
        Next();
        const TEvalValue cond = BlockArgument();
        Expect(tkHaz);
        const TEvalValue body = BlockArgument();
        TEvalValue ignored;
        while (LoopCondition(cond)) {
            e.CheckInterruption();
            e.ExecuteBlock(body, ignored);
        }
        return TEvalValue();
    }

    // haz {body} mientras {cond}
    TEvalValue DoWhile()
    {
        Next();
        const TEvalValue body = BlockArgument();
        Expect(tkMientras);
        const TEvalValue cond = BlockArgument();
        TEvalValue ignored;
        for (;;) {
            e.ExecuteBlock(body, ignored);
            if (!LoopCondition(cond))
                break;
            e.CheckInterruption();
        }
        return TEvalValue();
    }

    // One level of a logical chain: both operands are always evaluated.
    template <typename Operand>
    TEvalValue LogicChain(TParseMode mode, quint8 op, Operand operand)
    {
        TEvalValue left = (this->*operand)(mode);
        while (Tok() == op) {
            Next();
            const TEvalValue right = (this->*operand)(pmValue);
            e.CheckType(left.ValueType, TLogico);
            e.CheckType(right.ValueType, TLogico);
            left = TEvalValue::FromLogic(op == tkO ? (left.Logic || right.Logic) : (left.Logic && right.Logic));
        }
        return left;
    }

    // or: and { "o" and }
    TEvalValue Or(TParseMode mode) { return LogicChain(mode, tkO, &TEvalReader::And); }

    // and: comparison { "y" comparison }
    TEvalValue And(TParseMode mode) { return LogicChain(mode, tkY, &TEvalReader::Comparison); }

    // comparison: sum [ ("==" | "<>" | ">" | "<" | ">=" | "<=") sum ]
    TEvalValue Comparison(TParseMode mode)
    {
        TEvalValue left = Sum(mode);
        const quint8 op = Tok();
        if (op < tkEqual || op > tkLessEqual)
            return left;
        Next();
        const TEvalValue right = Sum(pmValue);
        bool result = false;
        if (op == tkEqual || op == tkNotEqual) {
            result = e.ValuesEqual(left, right) == (op == tkEqual);
        } else {
            const int c = e.CompareValues(left, right);
            switch (op) {
            case tkGreater: result = c > 0; break;
            case tkLess: result = c < 0; break;
            case tkGreaterEqual: result = c >= 0; break;
            default: result = c <= 0; break;
            }
        }
        return TEvalValue::FromLogic(result);
    }

    // sum: product { ("+" | "-") product }
    TEvalValue Sum(TParseMode mode)
    {
        TEvalVariable* target = std::exchange(e.pendingTarget_, nullptr);
        TEvalValue left = Product(mode);
        while (Tok() == tkPlus || Tok() == tkMinus) {
            const bool plus = Tok() == tkPlus;
            Next();
            TEvalValue right = Product(pmValue);
            if (plus) {
                e.CheckType(right.ValueType, left.ValueType);
                switch (left.ValueType) {
                case TNada:
                    break;
                case TNumero:
                    left.Number += right.Number;
                    CheckMath(left.Number, false);
                    break;
                case TTexto:
                    // "t = t + x" as a whole statement: the variable is about
                    // to be replaced, so its share of the text is dropped and
                    // the text grows in place instead of being copied.
                    if (target && (Tok() == tkSeparator || Tok() == tkEnd) && target->Value.ValueType == TTexto
                        && target->Value.Text.constData() == left.Text.constData())
                        target->Value.Text = QString();
                    left.Text += right.Text;
                    break;
                default:
                    e.RaiseError(10, TEvaluator::ErrorMessage(10) + QStringLiteral(", se encontró ") + TypeDescription(left.ValueType));
                }
            } else {
                e.CheckType(left.ValueType, TNumero);
                e.CheckType(right.ValueType, TNumero);
                left.Number -= right.Number;
                CheckMath(left.Number, false);
            }
        }
        return left;
    }

    // product: postfix { ("*" | "/" | "modulo") postfix }
    TEvalValue Product(TParseMode mode)
    {
        TEvalValue left = Postfix(mode);
        while (Tok() == tkStar || Tok() == tkSlash || Tok() == tkModulo) {
            const quint8 op = Tok();
            Next();
            const TEvalValue right = Postfix(pmValue);
            e.CheckType(left.ValueType, TNumero);
            e.CheckType(right.ValueType, TNumero);
            const double a = left.Number;
            const double b = right.Number;
            if (op == tkStar) {
                left.Number = a * b;
                CheckMath(left.Number, a != 0 && b != 0);
            } else if (op == tkSlash) {
                if (b == 0)
                    e.RaiseError(a == 0 ? 19 : 15, TEvaluator::ErrorMessage(a == 0 ? 19 : 15));
                left.Number = a / b;
                CheckMath(left.Number, a != 0);
            } else {
                left.Number = RoundedMod(a, b); // a divisor that rounds to 0 raises EZeroDivide
            }
        }
        return left;
    }

    int WholeIndex(const TEvalValue& index, int count)
    {
        e.CheckType(index.ValueType, TNumero);
        if (!IsWhole(index.Number) || index.Number < 1 || index.Number > count)
            e.RaiseError(2, TEvaluator::ErrorMessage(2));
        return static_cast<int>(index.Number);
    }

    // An element reached by "[ ]" or "." as a value or, where it is about to
    // be assigned or referenced, as an item.
    TEvalValue Element(TEVObj* holder, TParseMode mode)
    {
        if ((mode == pmReference && Tok() != tkOpenBracket) || (mode == pmTarget && Tok() == tkAssign))
            return TEvalValue::FromItem(holder);
        return holder->Value;
    }

    // postfix: factor { "[" index "]" | "." name }
    TEvalValue Postfix(TParseMode mode)
    {
        TEvalValue v = Factor(mode);
        for (;;) {
            if (Tok() == tkOpenBracket) {
                if (v.ValueType != TTexto && v.ValueType != TVariable && v.ValueType != TLista)
                    Unexpected();
                Next();
                const TEvalValue index = Control(pmValue);
                if (Tok() != tkCloseBracket)
                    Expected(tkCloseBracket);
                if (v.ValueType == TTexto) {
                    const int at = WholeIndex(index, static_cast<int>(v.Text.size()));
                    Next();
                    v = TEvalValue::FromText(v.Text.mid(at - 1, 1));
                    continue;
                }
                v = Deref(v);
                e.CheckType(v.ValueType, TLista);
                const int at = WholeIndex(index, v.List()->Count());
                TEvalPtr<TEVObj> holder(v.List()->Holder(at - 1));
                Next();
                v = Element(holder.Get(), mode);
            } else if (Tok() == tkDot) {
                Next(true);
                if (Tok() != tkIdentifier)
                    Expected(tkIdentifier);
                v = Deref(v);
                e.CheckType(v.ValueType, TRegistro);
                const int at = v.Record()->IndexOfNormalized(e.token_->key, e.token_->lookup);
                if (at < 0)
                    e.RaiseError(12, TEvaluator::ErrorMessage(12) + QStringLiteral(": ") + e.token_->text);
                TEvalPtr<TEVObj> holder(v.Record()->Variable(at));
                Next();
                v = Element(holder.Get(), mode);
            } else {
                return v;
            }
        }
    }

    // identifier: a value; in reference mode a variable reference, or the
    // name as a text when there is no such variable
    TEvalValue Identifier(TParseMode mode)
    {
        const TEvalTokenInfo& t = *e.token_;
        const int at = e.variables_->IndexOfNormalized(t.key, t.lookup);
        if (mode == pmTarget)
            mode = PeekCode() == tkAssign ? pmReference : pmValue;
        if (mode == pmValue) {
            if (at < 0)
                e.RaiseError(11, TEvaluator::ErrorMessage(11) + QStringLiteral(": ") + t.text);
            TEvalValue v = e.variables_->Variable(at)->Value;
            Next();
            return v;
        }
        TEvalValue v = at < 0 ? TEvalValue::FromText(t.text) : TEvalValue::FromVariable(e.variables_->Variable(at));
        Next();
        return v;
    }

    // Arguments: "(" item { sep item } ")", when "(" follows.
    void Arguments(TEvalValueList& args)
    {
        if (Tok() != tkOpenParen)
            return;
        Next();
        for (;;) {
            args.Add(Control(pmValue));
            if (Tok() != tkSeparator)
                break;
            Next();
        }
        Expect(tkCloseParen);
    }

    // "{" tokens "}": the slice is kept, not evaluated. Where the matching
    // brace lies is remembered on the "{" token.
    TEvalValue Block()
    {
        const TEvalTokenInfo& open = *e.token_;
        const qint32 start = e.position_;
        if (open.blockClose < 0) {
            const qint32 line = e.line_;
            const qint32 column = e.column_;
            int depth = 1;
            for (;;) {
                Next(true);
                if (Tok() == tkOpenBrace)
                    ++depth;
                else if (Tok() == tkCloseBrace && --depth == 0)
                    break;
                else if (Tok() == tkEnd)
                    Expected(tkCloseBrace);
            }
            open.blockClose = e.tokenStart_;
            open.blockAfter = e.position_;
            open.blockEffect = TLineEffect{e.line_ - line, column > e.column_ || e.line_ != line, e.column_};
            if (!open.blockEffect.reset)
                open.blockEffect.column = e.column_ - column;
        } else {
            open.blockEffect.Apply(e.line_, e.column_);
            e.position_ = open.blockAfter;
        }
        const TEvalValue block = TEvalValue::FromBlock(e.source_, start, open.blockClose - start);
        Next();
        return block;
    }

    // "[" item { [sep] item } "]": an external value from the host.
    TEvalValue External()
    {
        const bool outer = e.inBrackets_;
        e.inBrackets_ = true;
        Next();
        TEvalPtr<TEvalValueList> items(new TEvalValueList);
        do {
            if (Tok() == tkSeparator)
                Next();
            if (Tok() == tkChar) {
                items->Add(TEvalValue::FromText(e.token_->text));
                Next();
            } else if (StartsFactor(Tok())) {
                items->Add(Factor(pmReference));
            } else {
                e.RaiseError(10, TEvaluator::ErrorMessage(10));
            }
        } while (Tok() != tkCloseBracket && Tok() != tkEnd);
        e.inBrackets_ = outer;
        Expect(tkCloseBracket);
        if (!e.hooks_->getValue)
            e.RaiseError(13, QStringLiteral("Función no disponible"));
        return CallHost([&] { return e.hooks_->getValue(&e, *items); });
    }

    static bool StartsFactor(quint8 code)
    {
        switch (code) {
        case tkNumber: case tkText: case tkDate: case tkTime: case tkDateTime: case tkIdentifier:
        case tkOpenParen: case tkPlus: case tkMinus: case tkNo: case tkOpenBrace: case tkHash:
        case tkOpenBracket: case tkAt: case tkAmpersand: case tkFunction: case tkHostFunction:
            return true;
        default:
            return false;
        }
    }

    // The value of the token just read.
    TEvalValue Literal(TEvalValue v)
    {
        Next();
        return v;
    }

    // "#(" item { sep item } ")" | "#[" name ":" value { sep name ":" value } "]"
    TEvalValue Collection()
    {
        Next();
        if (Tok() == tkOpenParen) {
            const TEvalValue list = e.NewCollection(TLista);
            Next();
            if (Tok() == tkCloseParen)
                return Literal(list);
            for (;;) {
                list.List()->Add(Control(pmValue));
                if (Tok() != tkSeparator)
                    break;
                Next();
            }
            Expect(tkCloseParen);
            return list;
        }
        if (Tok() != tkOpenBracket)
            Expected(tkOpenParen);
        const TEvalValue record = e.NewCollection(TRegistro);
        Next(true);
        if (Tok() == tkCloseBracket)
            return Literal(record);
        for (;;) {
            if (Tok() != tkIdentifier)
                Expected(tkIdentifier);
            const QString name = e.token_->text;
            Next();
            Expect(tkColon);
            record.Record()->Add(name, Control(pmValue));
            if (Tok() != tkSeparator)
                break;
            Next(true);
        }
        Expect(tkCloseBracket);
        return record;
    }

    // "@" factor [ "(" args ")" ]
    TEvalValue Call(TParseMode mode)
    {
        Next();
        const TEvalValue target = Factor(mode);
        if (target.ValueType == TBloque) {
            const TEvalValue params = e.NewCollection(TLista);
            Arguments(*params.List());
            e.SetVariable(QStringLiteral("params"), params);
            TEvalValue result;
            e.ExecuteBlock(target, result);
            return result;
        }
        if (target.ValueType == TVariable)
            return Deref(target);
        e.CheckType(target.ValueType, TTexto);
        return e.GetVariableValue(target.Text);
    }

    // "&" postfix
    TEvalValue Reference()
    {
        Next();
        const TEvalValue v = Postfix(pmReference);
        if (v.ValueType == TTexto)
            return TEvalValue::FromVariable(e.SetVariable(v.Text, TEvalValue()));
        e.CheckTypeIn(v.ValueType, {TTexto, TVariable, TLValue});
        return v;
    }

    // built-in [ "(" args ")" ]
    TEvalValue Builtin()
    {
        const TKeyWordObject& entry = KeywordTable()[e.token_->keyword];
        Next();
        TEvalPtr<TEvalValueList> args(new TEvalValueList);
        Arguments(*args);
        if (!entry.Fn)
            e.RaiseError(13, QStringLiteral("Función no disponible"));
        TEvalValue result;
        entry.Fn(e, *args, result);
        return result;
    }

    // host function [ "(" args ")" ]
    TEvalValue HostFunction()
    {
        const int id = e.hostFunction_;
        Next();
        TEvalPtr<TEvalValueList> args(new TEvalValueList);
        Arguments(*args);
        if (!e.hooks_->execFunction)
            e.RaiseError(13, QStringLiteral("Evento no asociado"));
        return CallHost([&] { return e.hooks_->execFunction(&e, id, *args); });
    }

    // factor: literal | identifier | "(" control ")" | ("+" | "-" | "no") factor
    //       | "{" block "}" | "#(" .. ")" | "#[" .. "]" | "[" .. "]"
    //       | "@" factor | "&" postfix | function [ "(" args ")" ]
    TEvalValue Factor(TParseMode mode)
    {
        if (StackExhausted(e.stackBase_))
            e.RaiseError(2, kTooDeep);
        const TEvalTokenInfo& t = *e.token_;
        switch (Tok()) {
        case tkNumber: return Literal(TEvalValue::FromNumber(t.number));
        case tkText: return Literal(TEvalValue::FromText(t.text));
        case tkDate: return Literal(TEvalValue::FromNumber(t.number, TFecha));
        case tkTime: return Literal(TEvalValue::FromNumber(t.number, THora));
        case tkDateTime: return Literal(TEvalValue::FromNumber(t.number, TFechaHora));
        case tkIdentifier: return Identifier(mode);
        case tkOpenParen: {
            Next();
            TEvalValue v = Control(pmValue);
            Expect(tkCloseParen);
            return v;
        }
        case tkPlus:
        case tkMinus: {
            const bool negate = Tok() == tkMinus;
            Next();
            TEvalValue v = Factor(pmValue);
            e.CheckType(v.ValueType, TNumero);
            if (negate)
                v.Number = -v.Number;
            return v;
        }
        case tkNo: {
            Next();
            const TEvalValue v = Factor(pmValue);
            e.CheckType(v.ValueType, TLogico);
            return TEvalValue::FromLogic(!v.Logic);
        }
        case tkOpenBrace: return Block();
        case tkHash: return Collection();
        case tkOpenBracket: return External();
        case tkAt: return Call(mode);
        case tkAmpersand: return Reference();
        case tkFunction: return Builtin();
        case tkHostFunction: return HostFunction();
        default: Unexpected();
        }
    }
};

// ---------------------------------------------------------------------------

TEvaluator::TEvaluator()
    : hooks_(std::make_shared<THooks>()),
      variables_(new TEvalNamedValueList(true, true)),
      valuePool_(new TEvalValueList(true)),
      objects_(new TEvalObjectRegistry),
      ownsCollections_(true)
{
}

TEvaluator::TEvaluator(TEvaluator& parent, bool nested)
    : databaseType_(parent.databaseType_),
      databaseName_(parent.databaseName_),
      extendedMode_(parent.extendedMode_),
      hooks_(parent.hooks_),
      variables_(parent.variables_),
      valuePool_(parent.valuePool_),
      objects_(parent.objects_),
      isNested_(nested),
      runsFor_(&parent),
      stackBase_(parent.stackBase_)
{
}

TEvaluator::~TEvaluator()
{
    running_ = false;
    FreeCollections();
}

void TEvaluator::FreeCollections()
{
    if (!ownsCollections_)
        return;
    // Variables first, then the pool: this clears every list and record, so
    // values and evaluators still holding them see empty collections, never
    // freed ones.
    variables_->Clear();
    valuePool_->Clear();
    objects_->Clear();
    variables_ = TEvalPtr<TEvalNamedValueList>();
    valuePool_ = TEvalPtr<TEvalValueList>();
    objects_ = TEvalPtr<TEvalObjectRegistry>();
    ownsCollections_ = false;
}

void TEvaluator::CheckInterruption()
{
    const auto& check = InterruptionCheck();
    if (check && check())
        RaiseError(1, ErrorMessage(1));
}

void TEvaluator::SetExtendedMode(bool on)
{
    for (TEvaluator* e = this; e; e = e->runsFor_)
        e->extendedMode_ = on;
}

void TEvaluator::SetMesDesde(int month)
{
    if (month >= 1 && month <= 12)
        mesDesde_ = month;
}

void TEvaluator::SetMesHasta(int month)
{
    if (month >= 1 && month <= 12)
        mesHasta_ = month;
}

TEvaluator::THooks& TEvaluator::WritableHooks()
{
    if (hooks_.use_count() > 1)
        hooks_ = std::make_shared<THooks>(*hooks_);
    return *hooks_;
}

const TEvalGetValueEvent& TEvaluator::OnGetValue() const { return hooks_->getValue; }
void TEvaluator::SetOnGetValue(TEvalGetValueEvent handler) { WritableHooks().getValue = std::move(handler); }
const TEvalFindFunctionEvent& TEvaluator::OnFindFunction() const { return hooks_->findFunction; }
void TEvaluator::SetOnFindFunction(TEvalFindFunctionEvent handler) { WritableHooks().findFunction = std::move(handler); }
const TEvalExecFunctionEvent& TEvaluator::OnExecFunction() const { return hooks_->execFunction; }
void TEvaluator::SetOnExecFunction(TEvalExecFunctionEvent handler) { WritableHooks().execFunction = std::move(handler); }
const TGetActualEvent& TEvaluator::OnGetActual() const { return hooks_->getActual; }
void TEvaluator::SetOnGetActual(TGetActualEvent handler) { WritableHooks().getActual = std::move(handler); }
const TWriteActualEvent& TEvaluator::OnWriteActual() const { return hooks_->writeActual; }
void TEvaluator::SetOnWriteActual(TWriteActualEvent handler) { WritableHooks().writeActual = std::move(handler); }
const TObjectEvent& TEvaluator::OnObject() const { return hooks_->object; }
void TEvaluator::SetOnObject(TObjectEvent handler) { WritableHooks().object = std::move(handler); }
const TMoverControlEvent& TEvaluator::OnMoverControl() const { return hooks_->moverControl; }
void TEvaluator::SetOnMoverControl(TMoverControlEvent handler) { WritableHooks().moverControl = std::move(handler); }
TEvalPrintTarget* TEvaluator::PrintTarget() const { return hooks_->printTarget; }
void TEvaluator::SetPrintTarget(TEvalPrintTarget* target) { WritableHooks().printTarget = target; }
TVlConnectionCS* TEvaluator::SQLConnection() const { return hooks_->sqlConnection; }
void TEvaluator::SetSQLConnection(TVlConnectionCS* connection) { WritableHooks().sqlConnection = connection; }
const TObjectEvalList& TEvaluator::DataSetList() const { return hooks_->dataSets; }
TObjectEvalList& TEvaluator::EditDataSetList() { return WritableHooks().dataSets; }

void TEvaluator::CopySettings(const TEvaluator& other)
{
    databaseType_ = other.databaseType_;
    databaseName_ = other.databaseName_;
    extendedMode_ = other.extendedMode_;
    THooks& hooks = WritableHooks();
    hooks.getValue = other.hooks_->getValue;
    hooks.findFunction = other.hooks_->findFunction;
    hooks.execFunction = other.hooks_->execFunction;
    hooks.getActual = other.hooks_->getActual;
    hooks.object = other.hooks_->object;
    hooks.printTarget = other.hooks_->printTarget;
    hooks.sqlConnection = other.hooks_->sqlConnection;
    for (int i = 0; i < other.hooks_->dataSets.Count(); ++i) {
        const TObjectEval& entry = other.hooks_->dataSets.Item(i);
        hooks.dataSets.Add(entry.Name, entry.ReadOnly, entry.DataSet);
    }
    if (!hooks.writeActual)
        hooks.writeActual = other.hooks_->writeActual;
    if (!hooks.moverControl)
        hooks.moverControl = other.hooks_->moverControl;
}

void TEvaluator::ShareCollections(TEvaluator& other)
{
    if (&other == this)
        return;
    FreeCollections();
    variables_ = other.variables_;
    valuePool_ = other.valuePool_;
    objects_ = other.objects_;
}

int TEvaluator::FindObjectIndex(const QString& kind, const QString& name) const
{
    return objects_->IndexOf(TEvalObjectRegistry::Key(kind, name));
}

int TEvaluator::ExistingObjectIndex(const QString& kind, const QString& name) const
{
    const int index = FindObjectIndex(kind, name);
    if (index < 0)
        RaiseVlException(QStringLiteral("No existe el objeto '%1'").arg(TEvalObjectRegistry::Key(kind, name)));
    return index;
}

void TEvaluator::RemoveObject(const QString& kind, const QString& name)
{
    objects_->RemoveAt(ExistingObjectIndex(kind, name));
}

void TEvaluator::RemoveObjectAt(int index)
{
    objects_->RemoveAt(index);
}

int TEvaluator::Position() const
{
    return position_ - base_;
}

void TEvaluator::Evaluate(const QString& text, int length, TEvalValue& result)
{
    // A second run inside a run would overwrite the reading state the
    // first one returns to.
    if (running_)
        RaiseVlException(QStringLiteral("Error"));
    const TEvalPtr<TEvalSource> source(new TEvalSource(length > 0 ? text.left(length) : text));
    Run(source.Get(), 0, source->Size(), result);
}

void TEvaluator::Run(TEvalSource* source, qint32 start, qint32 limit, TEvalValue& result)
{
    const TEvalPtr<TEvalSource> keep(source);
    // The outermost run marks where the stack use of scripts starts (also
    // for evaluators a host creates inside a run); nested runs inherit it.
    std::optional<TStackScope> stack;
    if (!stackBase_) {
        stack.emplace();
        stackBase_ = tStackBase;
    }
    struct TRunScope {
        TEvaluator& e;
        bool marked;
        ~TRunScope()
        {
            e.running_ = false;
            e.source_ = nullptr;
            e.token_ = nullptr;
            if (marked)
                e.stackBase_ = nullptr;
        }
    } scope{*this, stack.has_value()};
    running_ = true;
    errorCode_ = 0;
    errorText_.clear();
    errorStart_ = errorEnd_ = errorLine_ = errorColumn_ = 0;
    source_ = source;
    base_ = start;
    limit_ = limit;
    position_ = start;
    line_ = 1;
    column_ = 1;
    inBrackets_ = false;
    result = TEvalValue();
    try {
        TEvalReader reader{*this};
        try {
            reader.Next();
            result = reducedMode_ ? reader.Factor(pmValue) : reader.Script();
            if (tokenCode_ != tkEnd)
                reader.Unexpected();
        } catch (const EZeroDivide&) {
            RaiseError(15, ErrorMessage(15));
        } catch (const ENegativeRoot&) {
            RaiseError(18, ErrorMessage(18));
        } catch (const EMathError&) {
            RaiseError(19, ErrorMessage(19));
        } catch (const EConvertError& error) {
            RaiseError(2, error.Message());
        }
    } catch (const EEvalException&) {
        const TErrorWindow& errors = ErrorWindow();
        if (errors.show && errors.window && !silent_ && !isNested_ && errors.window(*this))
            RaiseVlException(QStringLiteral("Cancelado"));
    }
    if (errorCode_ != 0)
        result = TEvalValue();
}

void TEvaluator::RunNested(TEvalSource* source, qint32 start, qint32 limit, bool moveErrors, TEvalValue& result)
{
    TEvaluator nested(*this, moveErrors);
    nested.Run(source, start, limit, result);
    if (nested.errorCode_ == 0)
        return;
    if (moveErrors)
        RecordError(nested.errorCode_, nested.errorText_, nested.errorStart_ + start - base_, nested.errorEnd_ + start - base_);
    RaiseError(nested.errorCode_, nested.errorText_);
}

void TEvaluator::ExecuteBlock(const TEvalValue& block, TEvalValue& result)
{
    if (!running_)
        RaiseVlException(QStringLiteral("Error"));
    CheckType(block.ValueType, TBloque);
    result = TEvalValue();
    if (block.Len == 0)
        return;
    // A block made from another text (an earlier run, an evaluated text) has
    // no place in this source, so its error keeps this reading position.
    const TEvalPtr<TEvalSource> source(block.Source());
    RunNested(source.Get(), static_cast<qint32>(block.Start), static_cast<qint32>(block.Start) + block.Len, source.Get() == source_, result);
}

void TEvaluator::EvaluateText(const QString& text, TEvalValue& result)
{
    if (!running_)
        RaiseVlException(QStringLiteral("Error"));
    const TEvalPtr<TEvalSource> source(new TEvalSource(text));
    RunNested(source.Get(), 0, source->Size(), false, result);
}

void TEvaluator::RecordError(quint8 code, const QString& text, qint32 start, qint32 end)
{
    if (running_ && errorCode_ != 0)
        RaiseVlException(QStringLiteral("Error doble"));
    errorCode_ = code;
    errorText_ = text;
    if (running_) {
        errorStart_ = start;
        errorEnd_ = end;
        errorLine_ = line_;
        errorColumn_ = column_;
    }
    throw EEvalException(code, text);
}

void TEvaluator::RaiseError(quint8 code, const QString& text)
{
    RecordError(code, text, tokenStart_ - base_, position_ - base_);
}

QString TEvaluator::ErrorMessage(quint8 code)
{
    static const char* const texts[] = {
        "", "Proceso interrumpido por el usuario", "Indice erróneo", "Error de sintaxis", "Error de sintaxis",
        "Número erróneo", "Texto erróneo", "Fecha errónea", "Hora errónea", "Fecha hora errónea",
        "Error de tipo", "Variable no existe", "Campo no existe", "Función no disponible",
        "Número erróneo de argumentos", "División por cero", "Número demasiado grande",
        "Pérdida de precisión", "Raíz de un número negativo", "Error matemático"};
    return code < std::size(texts) ? QString::fromUtf8(texts[code]) : QString();
}

void TEvaluator::CheckType(quint8 found, quint8 expected)
{
    if (found != expected)
        RaiseError(10, ErrorMessage(10) + QStringLiteral(": se esperaba ") + TypeDescription(expected) + QStringLiteral(", se encontró ") + TypeDescription(found));
}

void TEvaluator::CheckTypeIn(quint8 found, std::initializer_list<quint8> allowed)
{
    if (std::find(allowed.begin(), allowed.end(), found) != allowed.end())
        return;
    QStringList names;
    for (quint8 type : allowed)
        names << TypeDescription(type);
    RaiseError(10, ErrorMessage(10) + QStringLiteral(": se esperaba ") + names.join(QStringLiteral(" o ")) + QStringLiteral(", se encontró ") + TypeDescription(found));
}

void TEvaluator::RejectType(quint8 type)
{
    RaiseError(10, ErrorMessage(10) + QStringLiteral(": no se acepta ") + TypeDescription(type));
}

void TEvaluator::CheckArgCount(const TEvalValueList& args, std::initializer_list<int> allowed)
{
    if (std::find(allowed.begin(), allowed.end(), args.Count()) != allowed.end())
        return;
    QString counts;
    int i = 0;
    for (int count : allowed) {
        if (i > 0)
            counts += i + 1 == static_cast<int>(allowed.size()) ? QStringLiteral(" ó ") : QStringLiteral(",");
        counts += QString::number(count);
        ++i;
    }
    RaiseError(14, ErrorMessage(14) + QStringLiteral(": se esperaba ") + counts + QStringLiteral(", se encontró ") + QString::number(args.Count()));
}

void TEvaluator::CheckArgTypes(const TEvalValueList& args, std::initializer_list<quint8> expected)
{
    if (args.Count() != static_cast<int>(expected.size()))
        return;
    int i = 0;
    for (quint8 type : expected) {
        if (type != TNada)
            CheckType(args.Holder(i)->Value.ValueType, type);
        ++i;
    }
}

TEvalValue TEvaluator::NewCollection(quint8 type)
{
    TEvalValue value;
    if (type == TLista)
        value = TEvalValue::FromList(new TEvalValueList(false));
    else if (type == TRegistro)
        value = TEvalValue::FromRecord(new TEvalNamedValueList(true, true));
    else
        value.ValueType = type;
    valuePool_->Add(value);
    return value;
}

TEvalVariable* TEvaluator::FindVariable(const QString& name) const
{
    return variables_->Find(name);
}

int TEvaluator::VariableIndex(const QString& name) const
{
    return variables_->IndexOf(name);
}

TEvalVariable* TEvaluator::GetVariable(const QString& name)
{
    TEvalVariable* variable = variables_->Find(name);
    if (!variable)
        RaiseError(11, ErrorMessage(11) + QStringLiteral(": ") + name);
    return variable;
}

TEvalValue TEvaluator::GetVariableValue(const QString& name)
{
    return GetVariable(name)->Value;
}

TEvalVariable* TEvaluator::SetVariable(const QString& name, const TEvalValue& value)
{
    TEvalVariable* variable = variables_->Find(name);
    if (!variable)
        return AddVariable(name, value);
    variable->Value = value;
    return variable;
}

TEvalVariable* TEvaluator::AddVariable(const QString& name, const TEvalValue& value)
{
    return variables_->Variable(variables_->Add(name, value));
}

void TEvaluator::DeclareVariable(const QString& name, quint8 type)
{
    if (variables_->Find(name))
        return;
    TEvalValue value;
    if (type == TLista || type == TRegistro)
        value = NewCollection(type);
    else
        value.ValueType = type;
    AddVariable(name, value);
}

void TEvaluator::DeleteVariable(const QString& name)
{
    const int at = variables_->IndexOf(name);
    if (at < 0)
        RaiseError(11, ErrorMessage(11) + QStringLiteral(": ") + name);
    variables_->Delete(at);
}

void TEvaluator::SelectVariables(TEvalNamedValueList& target, const QString& patterns)
{
    for (const QString& pattern : patterns.split(QLatin1Char(';'))) {
        if (!pattern.endsWith(QLatin1Char('*'))) {
            target.AddExisting(GetVariable(pattern));
            continue;
        }
        const QString start = pattern.chopped(1);
        const QString key = NormalizeName(start);
        bool any = false;
        for (int i = 0; i < variables_->Count(); ++i) {
            TEvalVariable* variable = variables_->Variable(i);
            if (NormalizeName(variable->Name.left(start.size())) == key) {
                target.AddExisting(variable);
                any = true;
            }
        }
        if (!any)
            RaiseError(11, ErrorMessage(11) + QStringLiteral(": ") + pattern);
    }
}

const QString& TEvaluator::VariablePrefix() const
{
    return variables_->Prefix();
}

void TEvaluator::SetVariablePrefix(const QString& prefix)
{
    variables_->SetPrefix(prefix);
}

double TEvaluator::AsNumber(const TEvalValue& value)
{
    CheckType(value.ValueType, TNumero);
    return value.Number;
}

QString TEvaluator::AsText(const TEvalValue& value)
{
    CheckType(value.ValueType, TTexto);
    return value.Text;
}

namespace {

// Pairs of collections under comparison: a pair met again inside itself is
// taken as equal, so lists that contain themselves compare in finite time.
using TOpenPairs = std::vector<std::pair<const void*, const void*>>;

bool Equal(TEvaluator& e, const TEvalValue& a, const TEvalValue& b, TOpenPairs& open);

bool EqualCollections(TEvaluator& e, const TEvalValue& a, const TEvalValue& b, TOpenPairs& open)
{
    const std::pair<const void*, const void*> pair(a.Ref.Get(), b.Ref.Get());
    if (pair.first == pair.second || std::find(open.begin(), open.end(), pair) != open.end())
        return true;
    if (StackExhausted())
        e.RaiseError(2, kTooDeep);
    open.push_back(pair);
    bool equal = true;
    if (a.ValueType == TLista) {
        const TEvalValueList& la = *a.List();
        const TEvalValueList& lb = *b.List();
        equal = la.Count() == lb.Count();
        for (int i = 0; equal && i < la.Count(); ++i)
            equal = Equal(e, la.Holder(i)->Value, lb.Holder(i)->Value, open);
    } else {
        const TEvalNamedValueList& ra = *a.Record();
        const TEvalNamedValueList& rb = *b.Record();
        equal = ra.Count() == rb.Count();
        for (int i = 0; equal && i < ra.Count(); ++i) {
            equal = QString::compare(ra.Variable(i)->Name, rb.Variable(i)->Name, Qt::CaseInsensitive) == 0
                && Equal(e, ra.Variable(i)->Value, rb.Variable(i)->Value, open);
        }
    }
    open.pop_back();
    return equal;
}

bool Equal(TEvaluator& e, const TEvalValue& a, const TEvalValue& b, TOpenPairs& open)
{
    e.CheckType(a.ValueType, b.ValueType);
    switch (a.ValueType) {
    case TNada: return true;
    case TNumero: return CompareWithin(6, a.Number, b.Number) == 0;
    case TTexto: return CompareTextIgnoringCase(a.Text, b.Text) == 0;
    case TLogico:
    case TTipo: return a.Logic == b.Logic;
    case TVariable: return a.Ref.Get() == b.Ref.Get();
    case TLista:
    case TRegistro: return EqualCollections(e, a, b, open);
    default: e.RejectType(a.ValueType);
    }
}

} // namespace

bool TEvaluator::ValuesEqual(const TEvalValue& a, const TEvalValue& b)
{
    TOpenPairs open;
    return Equal(*this, a, b, open);
}

int TEvaluator::CompareValues(const TEvalValue& a, const TEvalValue& b)
{
    CheckType(a.ValueType, b.ValueType);
    switch (a.ValueType) {
    case TNada:
        return 0;
    case TNumero:
        return CompareWithin(6, a.Number, b.Number);
    case TTexto:
        return CompareTextIgnoringCase(a.Text, b.Text);
    case TLogico:
        return int(a.Logic) - int(b.Logic);
    default:
        RejectType(a.ValueType);
    }
}

namespace {

// Copies keep the sharing of the source: a collection met twice (or inside
// itself) is copied once.
using TCopies = std::unordered_map<const void*, TEvalValue>;

TEvalValue Copy(TEvaluator& e, const TEvalValue& value, TCopies& copies)
{
    if (value.ValueType != TLista && value.ValueType != TRegistro)
        return value;
    const auto found = copies.find(value.Ref.Get());
    if (found != copies.end())
        return found->second;
    if (StackExhausted())
        e.RaiseError(2, kTooDeep);
    const TEvalValue copy = e.NewCollection(value.ValueType);
    copies.emplace(value.Ref.Get(), copy);
    if (value.ValueType == TLista) {
        const TEvalValueList& source = *value.List();
        for (int i = 0; i < source.Count(); ++i)
            copy.List()->Add(Copy(e, source.Holder(i)->Value, copies));
    } else {
        const TEvalNamedValueList& source = *value.Record();
        for (int i = 0; i < source.Count(); ++i)
            copy.Record()->Add(source.Variable(i)->Name, Copy(e, source.Variable(i)->Value, copies));
    }
    return copy;
}

} // namespace

TEvalValue TEvaluator::DeepCopy(const TEvalValue& value)
{
    TCopies copies;
    return Copy(*this, value, copies);
}
