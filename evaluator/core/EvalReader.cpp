/*
 * Reads and evaluates script text in a single pass: a recursive-descent reader walks the tokens
 * and computes each construct's value as it goes, with no syntax tree in between. TEvalReader
 * holds the evaluator, the caller's read state (source, position, line and column) and the current
 * token. Each grammar routine reads its construct and leaves the following token current. Brace
 * blocks are not evaluated but kept as slices of the source, which are later run through the
 * evaluator's ExecuteBlock. Values that a direct run already computed are replayed instead of
 * evaluated again. ReadText is the entry point.
 */
#include "evaluator/core/EvalReader.h"

#include "evaluator/core/ArgumentList.h"
#include "evaluator/core/BuiltinSupport.h"
#include "evaluator/core/DirectBlock.h"
#include "evaluator/core/Keywords.h"
#include "evaluator/core/Parser.h"
#include "evaluator/core/Tokenizer.h"
#include "framework/core/NumberUtils.h"
#include "framework/core/SpanishLocale.h"

#include <cmath>
#include <utility>

// Every routine reads the construct that starts at the current token and
// leaves the token after it current. Every error goes through the
// evaluator's RaiseError, which records the position of the current token.

namespace {

// How a construct's result is wanted. pmValue gives plain values. pmReference lets identifiers and
// elements come back as references or bare names. pmTarget marks the left side of a possible
// assignment, which is settled by peeking for "=".
enum TParseMode { pmValue, pmReference, pmTarget };

// For example, 2.0 passes and 2.5 does not; NaN fails because NaN never equals itself.
bool IsWhole(double n)
{
    return std::trunc(n) == n;
}

} // namespace

// One reader per ReadText call. It keeps only the current token and the parser flags, while
// position, line and column live in the caller's TEvalReadState and are advanced there in place.
struct TEvalReader {
    TEvalReader(TEvaluator& evaluator, TEvalReadState& state) : e(evaluator), r(state) {}

    TEvaluator& e;
    TEvalReadState& r;
    // Passed to the scanner as sfBrackets while the reader is inside the brackets of an external
    // value.
    bool inBrackets = false;
    const TEvalTokenInfo* token = nullptr;
    // Can differ from token->code: Next turns words into identifiers in plain mode, and turns
    // names the host recognises into tkHostFunction.
    quint8 tokenCode = tkEnd; // the token as classified (host functions)
    // The host's id for the function named by the current token; it is meaningful only while
    // tokenCode is tkHostFunction.
    int hostFunction = 0;
    // Set by Statement just before the right side of an assignment is read. The next Sum takes it,
    // which may let a text append happen in place.
    TEvalVariable* pendingTarget = nullptr; // the variable a statement is about to set
    // Scan may fill and return this for the end of the text and for failed tokens, so token can
    // point here and is overwritten by the next scan.
    TEvalTokenInfo scratch; // the end of the text, and tokens that failed to scan

    // The whole text: a script, or one factor in reduced mode.
    TEvalValue Read(bool reduced)
    {
        // Primes the first token, because every routine expects a current token on entry.
        Next();
        TEvalValue result = reduced ? Factor(pmValue) : Script();
        // Anything left after the script, such as a stray ")", is a syntax error rather than being
        // ignored.
        if (tokenCode != tkEnd)
            Unexpected();
        return result;
    }

    quint8 Tok() const { return tokenCode; }

    // Reads the next token; `plain` reads words as identifiers (field names).
    [[gnu::always_inline]] void Next(bool plain = false)
    {
        const quint8 flags = (e.extendedMode_ ? sfExtended : 0) | (inBrackets ? sfBrackets : 0);
        const TEvalTokenInfo* t = r.source->Scan(r.position, r.limit, flags, scratch);
        token = t;
        // The token carries how far it moves the line and column, so positions stay right without
        // stepping through its characters again.
        t->toEnd.Apply(r.line, r.column);
        r.position = t->end;
        r.tokenStart = t->start;
        tokenCode = t->code;
        if (t->errorCode != 0) {
            // The error position moves to where the bad text began, not to the start of the token.
            r.tokenStart = t->errorStart;
            e.RaiseError(t->errorCode);
        }
        // Names after "." and in records may be keywords such as si; plain mode turns any word
        // into an identifier.
        if (plain) {
            if (IsWord(t->code))
                tokenCode = tkIdentifier;
        } else if (t->code == tkIdentifier && e.hooks_->findFunction) {
            int id = 0;
            if (e.hooks_->findFunction(&e, t->text, id)) {
                tokenCode = tkHostFunction;
                hostFunction = id;
            }
        }
    }

    // Relies on the keyword codes from tkSi to tkFunction being contiguous.
    static bool IsWord(quint8 code) { return code == tkIdentifier || (code >= tkSi && code <= tkFunction); }

    // The code of the token after the current one, without reading it.
    quint8 PeekCode()
    {
        // Uses the same flags as Next so that the peek classifies the token as the next read
        // would.
        const quint8 flags = (e.extendedMode_ ? sfExtended : 0) | (inBrackets ? sfBrackets : 0);
        return r.source->PeekCode(r.position, r.limit, flags);
    }

    QString Describe() const
    {
        // Text for syntax messages: literals and identifiers show their contents after a Spanish
        // type word, and every other token uses its display name.
        const TEvalTokenInfo& t = *token;
        switch (tokenCode) {
        case tkChar: return QStringLiteral("carácter '") + t.text + QLatin1Char('\'');
        case tkNumber: return QStringLiteral("número ") + FloatToStr(t.number);
        case tkText: return QStringLiteral("texto '") + t.text + QLatin1Char('\'');
        case tkDate: return QStringLiteral("fecha '") + DateToStr(t.number) + QLatin1Char('\'');
        case tkTime: return QStringLiteral("hora '") + TimeToStr(t.number) + QLatin1Char('\'');
        case tkDateTime:
            return QStringLiteral("fecha con hora '") + DateTimeToStr(t.number) + QLatin1Char('\'');
        case tkIdentifier: return QStringLiteral("identificador '") + t.text + QLatin1Char('\'');
        default: return TokenDisplayName(tokenCode);
        }
    }

    [[noreturn]] void Unexpected()
    {
        e.RaiseError(erSyntaxUnexpected, Describe() + QStringLiteral(" inesperado"));
    }

    [[noreturn]] void Expected(quint8 code)
    {
        // Yields a message of the form "se esperaba X, se encontró Y", with Y coming from
        // Describe.
        e.RaiseError(erSyntaxExpected, QStringLiteral("se esperaba ") + TokenDisplayName(code) + QStringLiteral(", se encontró ") + Describe());
    }

    void Expect(quint8 code, bool plainAfter = false)
    {
        // plainAfter reads the token after the expected one in plain mode, for a name that follows
        // it.
        if (Tok() != code)
            Expected(code);
        Next(plainAfter);
    }

    // A host's own evaluation error becomes ours.
    template <typename F>
    TEvalValue CallHost(F&& call)
    {
        // Only EEvalEventError is translated; any other exception leaves the reader unchanged.
        try {
            return call();
        } catch (const EEvalEventError& error) {
            e.RaiseErrorText(static_cast<TEvalError>(error.Code()), error.Text());
        }
    }

    // A variable reference gives its variable's value.
    TEvalValue Deref(const TEvalValue& v)
    {
        if (v.ValueType == TVariable) {
            // A reference to a variable that is no longer alive raises erVariable with the
            // variable's name, instead of giving a stale value.
            if (!v.Var()->Alive)
                e.RaiseError(erVariable, v.Var()->Name);
            return v.Var()->Value;
        }
        return v;
    }

    // The evaluator's check with its test kept inline: operands pass it on
    // every operator.
    [[gnu::always_inline]] void CheckType(quint8 found, quint8 expected)
    {
        // Only a mismatch pays for the call into the evaluator.
        if (found != expected)
            e.CheckType(found, expected);
    }

    void CheckItem(const TEVObj* holder)
    {
        // A list item or record field whose holder is no longer alive counts as a bad index.
        if (!holder->Alive)
            e.RaiseError(erIndex);
    }

    void CheckMath(double result, bool faultWhenZero)
    {
        if (std::isnan(result))
            e.RaiseError(erMath);
        if (std::isinf(result))
            e.RaiseError(erOverflow);
        // faultWhenZero flags a result that can be zero only by underflow. For example, 1e-200 *
        // 1e-200 gives 0 although neither factor is 0, so it raises erUnderflow.
        if (result == 0 && faultWhenZero)
            e.RaiseError(erUnderflow);
    }

    void CheckStack()
    {
        // Deeply nested parentheses or blocks raise an evaluator error before the native stack
        // runs out.
        if (EvalStackExhausted(r.stackBase))
            e.RaiseTooDeep();
    }

    // script: statement { sep statement }
    TEvalValue Script()
    {
        TEvalValue result;
        for (;;) {
            // Consecutive or trailing separators are simply skipped. The script's value is that of
            // the last statement run, or empty when none ran.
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
        // Read as a target so that in "x = ..." x comes back as a reference, or as its name when
        // no such variable exists yet.
        TEvalValue left = Control(pmTarget);
        if (Tok() != tkAssign)
            return left;
        Next();
        // Kept for the text-append shortcut in Sum; only a variable reference qualifies.
        pendingTarget = left.ValueType == TVariable ? left.Var() : nullptr;
        // Right-recursive: "a = b = 1" sets b first and then a, and the statement's value is the
        // assigned value.
        TEvalValue right = Statement();
        Assign(left, right);
        return right;
    }

    // Out of the statement's frame: a chain of assignments recurses through
    // Statement, and the frame it needs decides how long a chain can be.
    [[gnu::noinline]] void Assign(const TEvalValue& left, const TEvalValue& right)
    {
        // A text left side is a name with no variable yet, so SetVariable creates the variable.
        // Any type other than text, variable or item is rejected through CheckType.
        switch (left.ValueType) {
        case TTexto:
            e.SetVariable(left.Text, right);
            break;
        case TVariable:
            if (!left.Var()->Alive)
                e.RaiseError(erVariable, left.Var()->Name);
            left.Var()->Value = right;
            break;
        case TLValue:
            CheckItem(left.Holder());
            left.Holder()->Value = right;
            break;
        default:
            e.CheckType(left.ValueType, TVariable);
        }
    }

    // control: si ... | mientras ... | haz ... | or
    TEvalValue Control(TParseMode mode)
    {
        CheckStack();
        // Clearing the target here stops a Sum inside a condition or loop from taking it, since
        // that Sum's value is not the one being assigned.
        if (Tok() == tkSi || Tok() == tkMientras || Tok() == tkHaz)
            pendingTarget = nullptr;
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
        // For example, "si {x > 1} entonces" runs the block and uses its result, which must be
        // logical.
        if (cond.ValueType == TBloque) {
            TEvalValue value;
            e.ExecuteBlock(cond, value);
            cond = value;
        }
        CheckType(cond.ValueType, TLogico);
        return cond;
    }

    // si cond entonces {..} { sino si cond entonces {..} } [ sino {..} ]
    TEvalValue If()
    {
        // When a direct run already evaluated this si, its value is taken instead of reading and
        // evaluating the chain again.
        if (ReplayDue())
            return Replayed();
        Next();
        // Every branch is read so that reading ends after the whole chain. Only the first branch
        // whose condition is true is run, and only once the chain has been read.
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
                // Once a branch is chosen, later conditions are still evaluated as expressions,
                // but a block condition is not run and its type is not checked.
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
        // With no branch taken, the result stays empty.
        if (chosen)
            e.ExecuteBlock(chosenBlock, result);
        return result;
    }

    // mientras {cond} haz {body}
    [[gnu::noinline]] TEvalValue While()
    {
        Next();
        const TEvalValue cond = BlockArgument();
        Expect(tkHaz);
        const TEvalValue body = BlockArgument();
        // The two loop forms differ only in this flag passed to RunLoop, and either loop yields an
        // empty value.
        RunLoop(e, cond, body, true);
        return TEvalValue();
    }

    // haz {body} mientras {cond}
    [[gnu::noinline]] TEvalValue DoWhile()
    {
        Next();
        const TEvalValue body = BlockArgument();
        Expect(tkMientras);
        const TEvalValue cond = BlockArgument();
        RunLoop(e, cond, body, false);
        return TEvalValue();
    }

    // One level of a logical chain: both operands are always evaluated.
    template <quint8 Op, TEvalValue (TEvalReader::*Operand)(TParseMode)>
    [[gnu::always_inline]] TEvalValue LogicChain(TParseMode mode)
    {
        TEvalValue left = (this->*Operand)(mode);
        while (Tok() == Op) {
            Next();
            const TEvalValue right = (this->*Operand)(pmValue);
            // Because there is no short-circuit, "a o b" still reads b when a is true, and a
            // non-logical b raises a type error.
            CheckType(left.ValueType, TLogico);
            CheckType(right.ValueType, TLogico);
            left = TEvalValue::FromLogic(Op == tkO ? (left.Logic || right.Logic) : (left.Logic && right.Logic));
        }
        return left;
    }

    // or: and { "o" and }
    TEvalValue Or(TParseMode mode) { return LogicChain<tkO, &TEvalReader::And>(mode); }

    // and: comparison { "y" comparison }
    TEvalValue And(TParseMode mode) { return LogicChain<tkY, &TEvalReader::Comparison>(mode); }

    // comparison: sum [ ("==" | "<>" | ">" | "<" | ">=" | "<=") sum ]
    [[gnu::always_inline]] TEvalValue Comparison(TParseMode mode)
    {
        TEvalValue left = Sum(mode);
        const quint8 op = Tok();
        // Relies on the six comparison codes being contiguous from tkEqual to tkLessEqual. A
        // second comparison, as in a < b < c, is not consumed here and ends up as a syntax error
        // further up.
        if (op < tkEqual || op > tkLessEqual)
            return left;
        Next();
        const TEvalValue right = Sum(pmValue);
        bool result = false;
        if (op == tkEqual || op == tkNotEqual) {
            // Equality works through ValuesEqual for any pair of values; ordering uses the sign of
            // CompareValues.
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
        // One returned variable, so the operand is never moved on its way up.
        left = TEvalValue::FromLogic(result);
        return left;
    }

    // sum: product { ("+" | "-") product }
    [[gnu::always_inline]] TEvalValue Sum(TParseMode mode)
    {
        // Taken once on entry, so only the outermost Sum of an assignment's right side can use the
        // target; a nested Sum inside parentheses sees nullptr.
        TEvalVariable* target = std::exchange(pendingTarget, nullptr);
        TEvalValue left = Product(mode);
        while (Tok() == tkPlus || Tok() == tkMinus) {
            const bool plus = Tok() == tkPlus;
            Next();
            TEvalValue right = Product(pmValue);
            if (plus) {
                // Plus needs matching types: numbers add, texts join and two empty values stay
                // empty; any other type raises erType naming that type.
                CheckType(right.ValueType, left.ValueType);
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
                    e.RaiseErrorText(erType, EvalErrorMessage(erType) + QStringLiteral(", se encontró ") + TypeDescription(left.ValueType));
                }
            } else {
                // Minus is numeric only; there is no text subtraction.
                CheckType(left.ValueType, TNumero);
                CheckType(right.ValueType, TNumero);
                left.Number -= right.Number;
                CheckMath(left.Number, false);
            }
        }
        return left;
    }

    // product: postfix { ("*" | "/" | "modulo") postfix }
    [[gnu::always_inline]] TEvalValue Product(TParseMode mode)
    {
        TEvalValue left = Postfix(mode);
        while (Tok() == tkStar || Tok() == tkSlash || Tok() == tkModulo) {
            const quint8 op = Tok();
            Next();
            const TEvalValue right = Postfix(pmValue);
            CheckType(left.ValueType, TNumero);
            CheckType(right.ValueType, TNumero);
            const double a = left.Number;
            const double b = right.Number;
            if (op == tkStar) {
                left.Number = a * b;
                CheckMath(left.Number, a != 0 && b != 0);
            } else if (op == tkSlash) {
                // 0/0 is a math error, and any other division by 0 raises erZeroDivide; for
                // example, 5/0 gives erZeroDivide.
                if (b == 0)
                    e.RaiseError(a == 0 ? erMath : erZeroDivide);
                left.Number = a / b;
                // A zero quotient from a nonzero dividend, such as 1e-300 / 1e300, counts as
                // underflow.
                CheckMath(left.Number, a != 0);
            } else {
                left.Number = RoundedMod(a, b); // a divisor that rounds to 0 raises EZeroDivide
            }
        }
        return left;
    }

    int WholeIndex(const TEvalValue& index, int count)
    {
        CheckType(index.ValueType, TNumero);
        // Indexes start at 1 and must be whole. For a three-character text, 1 to 3 pass, while 0,
        // 4 and 2.5 raise erIndex.
        if (!IsWhole(index.Number) || index.Number < 1 || index.Number > count)
            e.RaiseError(erIndex);
        return static_cast<int>(index.Number);
    }

    // An element reached by "[ ]" or "." as a value or, where it is about to
    // be assigned or referenced, as an item.
    TEvalValue Element(TEVObj* holder, TParseMode mode)
    {
        // Gives the item (TLValue) when it is about to be assigned, or when it is referenced with
        // "&" and not indexed further. Otherwise it gives the value. For example, "&l[2]" yields
        // the item, while "&l[2][1]" reads l[2]'s value in order to index it.
        if ((mode == pmReference && Tok() != tkOpenBracket) || (mode == pmTarget && Tok() == tkAssign))
            return TEvalValue::FromItem(holder);
        return holder->Value;
    }

    // postfix: factor { "[" index "]" | "." name }
    TEvalValue Postfix(TParseMode mode)
    {
        TEvalValue v = Factor(mode);
        for (;;) {
            if (Tok() == tkOpenBracket)
                Index(v, mode);
            else if (Tok() == tkDot)
                Field(v, mode);
            else
                return v;
        }
    }

    // Indexing and fields have their own frames, so the recursion of
    // blocks through plain operands takes less stack.
    [[gnu::noinline]] void Index(TEvalValue& v, TParseMode mode)
    {
        // Only texts, variable references and lists can be indexed. A reference is dereferenced
        // below and must then hold a list, so a text reached through a variable fails that check.
        if (v.ValueType != TTexto && v.ValueType != TVariable && v.ValueType != TLista)
            Unexpected();
        Next();
        const TEvalValue index = Control(pmValue);
        if (Tok() != tkCloseBracket)
            Expected(tkCloseBracket);
        if (v.ValueType == TTexto) {
            // Indexing a text gives a one-character text; for example, "abc"[2] gives "b".
            const int at = WholeIndex(index, static_cast<int>(v.Text.size()));
            Next();
            v = TEvalValue::FromText(v.Text.mid(at - 1, 1));
            return;
        }
        v = Deref(v);
        CheckType(v.ValueType, TLista);
        const int at = WholeIndex(index, v.List()->Count());
        TEvalPtr<TEVObj> holder(v.List()->Holder(at - 1));
        Next();
        v = Element(holder.Get(), mode);
    }

    [[gnu::noinline]] void Field(TEvalValue& v, TParseMode mode)
    {
        // The name after "." is scanned plain, so a keyword such as si can name a field.
        Next(true);
        if (Tok() != tkIdentifier)
            Expected(tkIdentifier);
        v = Deref(v);
        CheckType(v.ValueType, TRegistro);
        // The lookup uses the normalized key the scanner computed for the token. A missing field
        // raises erField with the name as written.
        const int at = v.Record()->IndexOfNormalized(token->key, token->lookup);
        if (at < 0)
            e.RaiseError(erField, token->text);
        TEvalPtr<TEVObj> holder(v.Record()->Variable(at));
        Next();
        v = Element(holder.Get(), mode);
    }

    // identifier: a value; in reference mode a variable reference, or the
    // name as a text when there is no such variable
    TEvalValue Identifier(TParseMode mode)
    {
        const TEvalTokenInfo& t = *token;
        const int at = e.variables_->IndexOfNormalized(t.key, t.lookup);
        if (mode == pmTarget)
            mode = PeekCode() == tkAssign ? pmReference : pmValue;
        if (mode == pmValue) {
            if (at < 0)
                e.RaiseError(erVariable, t.text);
            TEvalValue v = e.variables_->Variable(at)->Value;
            Next();
            return v;
        }
        // In reference mode an unknown name comes back as text, so that "&" or an assignment can
        // create the variable.
        TEvalValue v = at < 0 ? TEvalValue::FromText(t.text) : TEvalValue::FromVariable(e.variables_->Variable(at));
        Next();
        return v;
    }

    // Arguments: "(" item { sep item } ")", when "(" follows, into a list
    // or an argument list.
    template <class List>
    void Arguments(List& args)
    {
        // The parentheses are optional, so a function name alone gets no arguments. Once "(" is
        // seen at least one item is read, which makes "()" read as an unexpected ")".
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
        const TEvalTokenInfo& open = *token;
        const qint32 start = r.position;
        // A blockClose below 0 means this "{" has not been scanned yet, so the tokens are stepped
        // through, counting nested braces, until the matching "}" is found.
        if (open.blockClose < 0) {
            const qint32 line = r.line;
            const qint32 column = r.column;
            int depth = 1;
            for (;;) {
                // Plain mode keeps the words inside the block from being offered to the host's
                // findFunction while they are only being skipped.
                Next(true);
                if (Tok() == tkOpenBrace)
                    ++depth;
                else if (Tok() == tkCloseBrace && --depth == 0)
                    break;
                else if (Tok() == tkEnd)
                    Expected(tkCloseBrace);
            }
            open.blockClose = r.tokenStart;
            open.blockAfter = r.position;
            // Saves the change in line and column across the block. reset says the column is
            // absolute (the block ended on another line, or the column moved back); otherwise it
            // is an offset. For example, a one-line block from column 10 to 25 stores 15.
            open.blockEffect = TLineEffect{r.line - line, column > r.column || r.line != line, r.column};
            if (!open.blockEffect.reset)
                open.blockEffect.column = r.column - column;
        } else {
            open.blockEffect.Apply(r.line, r.column);
            // Cached path: position, line and column jump past the "}" without scanning the block
            // again.
            r.position = open.blockAfter;
        }
        // The slice runs from just after "{" to the start of "}", leaving out both braces.
        const TEvalValue block = TEvalValue::FromBlock(r.source, start, open.blockClose - start);
        Next();
        return block;
    }

    // "[" item { [sep] item } "]": an external value from the host.
    TEvalValue External()
    {
        // The outer flag is restored before Expect reads past "]", so nested external values leave
        // it as it was and the token after "]" scans under the outer flags.
        const bool outer = inBrackets;
        inBrackets = true;
        Next();
        TEvalPtr<TEvalValueList> items(new TEvalValueList);
        // Items may be separated or simply adjacent. A char token stays text, while factors are
        // read as references so that identifiers reach the host as variables or names.
        do {
            if (Tok() == tkSeparator)
                Next();
            if (Tok() == tkChar) {
                items->Add(TEvalValue::FromText(token->text));
                Next();
            } else if (StartsFactor(Tok())) {
                items->Add(Factor(pmReference));
            } else {
                e.RaiseError(erType);
            }
        } while (Tok() != tkCloseBracket && Tok() != tkEnd);
        inBrackets = outer;
        Expect(tkCloseBracket);
        // Without a getValue hook, an external value raises erFunction once it has been read in
        // full.
        if (!e.hooks_->getValue)
            e.RaiseError(erFunction);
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

    // The value of the token just read, built in place.
    template <typename Make>
    [[gnu::always_inline]] TEvalValue Literal(Make make)
    {
        TEvalValue v = make();
        Next();
        return v;
    }

    // A call, collection or si a direct run of this statement had done
    // before it stopped short.
    bool ReplayDue() const
    {
        // A replay entry is matched by the start offset of its construct's first token, and
        // entries are used in order. Constructs must therefore be reached in the same order as in
        // the run that recorded them.
        return r.replay && r.replay->next < r.replay->done.size() && r.replay->done[r.replay->next].start == r.tokenStart;
    }

    // Its value; reading goes on after it.
    [[gnu::noinline]] TEvalValue Replayed()
    {
        TEvalReplayed& done = r.replay->done[r.replay->next++];
        // Position, line and column jump to just after the recorded construct, and Next then reads
        // the token that follows it.
        r.position = done.after.position;
        r.line = done.after.line;
        r.column = done.after.column;
        // Moved out, since each entry is used only once.
        TEvalValue value = std::move(done.value);
        Next();
        return value;
    }

    // "#(" item { sep item } ")" | "#[" name ":" value { sep name ":" value } "]"
    TEvalValue Collection()
    {
        if (ReplayDue())
            return Replayed();
        Next();
        if (Tok() == tkOpenParen) {
            const TEvalValue list = e.NewCollection(TLista);
            Next();
            // An empty "#()" gives an empty list; Literal only steps past the ")".
            if (Tok() == tkCloseParen)
                return Literal([&] { return list; });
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
        // Names in a record literal are scanned plain, so keywords can name fields.
        Next(true);
        if (Tok() == tkCloseBracket)
            return Literal([&] { return record; });
        for (;;) {
            if (Tok() != tkIdentifier)
                Expected(tkIdentifier);
            // A scanned name lives as long as its source, whatever is read next.
            const TEvalTokenInfo& name = *token;
            Next();
            Expect(tkColon);
            record.Record()->AddNormalized(name.text, name.key, Control(pmValue));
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
        if (ReplayDue())
            return Replayed();
        Next();
        const TEvalValue target = Factor(mode);
        // On a block, "@" runs it with the optional arguments as its parameter list. On a variable
        // it gives that variable's value. On a text it reads the variable of that name, so "@'x'"
        // reads x.
        if (target.ValueType == TBloque) {
            const TEvalValue params = e.NewCollection(TLista);
            Arguments(*params.List());
            e.SetBlockParams(params);
            TEvalValue result;
            e.ExecuteBlock(target, result);
            return result;
        }
        if (target.ValueType == TVariable)
            return Deref(target);
        CheckType(target.ValueType, TTexto);
        return e.GetVariableValue(target.Text);
    }

    // "&" postfix
    TEvalValue Reference()
    {
        Next();
        const TEvalValue v = Postfix(pmReference);
        // "&name" for an unknown name creates the variable with an empty value and returns a
        // reference to it.
        if (v.ValueType == TTexto)
            return TEvalValue::FromVariable(e.SetVariable(v.Text, TEvalValue()));
        e.CheckTypeIn(v.ValueType, {TTexto, TVariable, TLValue});
        return v;
    }

    // built-in [ "(" args ")" ]
    TEvalValue Builtin()
    {
        if (ReplayDue())
            return Replayed();
        // The entry is taken before Next, because Next replaces token.
        const TKeyWordObject& entry = KeywordTable()[token->keyword];
        Next();
        TArgumentList args;
        Arguments(args);
        // A keyword with no function in the table raises erFunction only after its arguments have
        // been read and evaluated.
        if (!entry.Fn)
            e.RaiseError(erFunction);
        TEvalValue result;
        TBuiltinCall call(e);
        entry.Fn(call, *args, result);
        return result;
    }

    // host function [ "(" args ")" ]
    TEvalValue HostFunction()
    {
        // Copied before Next, which overwrites hostFunction when the next token is also a host
        // function.
        const int id = hostFunction;
        Next();
        TArgumentList args;
        Arguments(args);
        if (!e.hooks_->execFunction)
            e.RaiseErrorText(erFunction, QStringLiteral("Evento no asociado"));
        return CallHost([&] { return e.hooks_->execFunction(&e, id, *args); });
    }

    // factor: literal | identifier | "(" control ")" | ("+" | "-" | "no") factor
    //       | "{" block "}" | "#(" .. ")" | "#[" .. "]" | "[" .. "]"
    //       | "@" factor | "&" postfix | function [ "(" args ")" ]
    TEvalValue Factor(TParseMode mode)
    {
        CheckStack();
        const TEvalTokenInfo& t = *token;
        switch (Tok()) {
        // The lambdas capture t by reference, but make runs before Next, so the token's contents
        // are read while it is still current.
        case tkNumber: return Literal([&] { return TEvalValue::FromNumber(t.number); });
        case tkText: return Literal([&] { return TEvalValue::FromText(t.text); });
        case tkDate: return Literal([&] { return TEvalValue::FromNumber(t.number, TFecha); });
        case tkTime: return Literal([&] { return TEvalValue::FromNumber(t.number, THora); });
        case tkDateTime: return Literal([&] { return TEvalValue::FromNumber(t.number, TFechaHora); });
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
            // A sign applies to a single factor and binds tighter than "*": "-2 * 3" is (-2) * 3,
            // and signs can repeat, as in "--5".
            TEvalValue v = Factor(pmValue);
            e.CheckType(v.ValueType, TNumero);
            if (negate)
                v.Number = -v.Number;
            return v;
        }
        case tkNo: {
            Next();
            const TEvalValue v = Factor(pmValue);
            // "no" takes a single factor, so "no a y b" means (no a) y b.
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
        // Any other token cannot start a factor and is reported with its description.
        default: Unexpected();
        }
    }
};


TEvalValue ReadText(TEvaluator& evaluator, TEvalReadState& state, bool reduced)
{
    // Each call builds a fresh reader over the given state; the state is advanced in place, so
    // afterwards it holds the position where reading stopped.
    TEvalReader reader(evaluator, state);
    return reader.Read(reduced);
}
