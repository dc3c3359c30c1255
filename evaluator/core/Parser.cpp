/*
 * Runs scripts for a host and keeps the state those runs share. An outer evaluator owns the
 * variables, the value pool and the object registry. RunNested builds or reuses a nested evaluator
 * for each block or evaluated text; it borrows those collections and the hooks, and links back
 * through runsFor_. Run sets up a reading state, calls ReadText, and turns an evaluation failure
 * into a recorded error code and an empty result, showing the process-wide error window for outer
 * runs. Every error goes through RecordError, which stores code, text and token position before
 * throwing EEvalException; hooks are shared until WritableHooks copies them.
 */
#include "evaluator/core/Parser.h"

#include "evaluator/core/DirectBlock.h"
#include "evaluator/core/EvalReader.h"
#include "evaluator/core/Tokenizer.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

// The component: settings, the host's events, runs and nested runs, the
// error path, argument checks, variables and the object registry. The
// grammar is the reader's (EvalReader.cpp), the value rules are in
// ValueRules.cpp.

namespace {

// A function-local static is built on first use, so SetInterruptionCheck works whatever the static
// initialisation order. It is empty until a check is installed, and there is one for the whole
// process, not one per thread.
std::function<bool()>& InterruptionCheck()
{
    static std::function<bool()> check;
    return check;
}

// The process-wide error-window switch and callback; `show` starts off.
struct TErrorWindow {
    bool show = false;
    std::function<bool(TEvaluator&)> window;
};

TErrorWindow& ErrorWindow()
{
    static TErrorWindow errorWindow;
    return errorWindow;
}

// Where the stack use of the outermost run on this thread starts.
thread_local const char* tStackBase = nullptr;

// Only the first scope on a thread records the base, from the frame address at construction, and
// becomes its owner. Inner scopes leave the base alone. The owner clears it on exit so the next
// outermost run records a new base.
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

// The root evaluator creates and owns its collections and hooks; only an evaluator built this way
// starts with ownsCollections_ set.
TEvaluator::TEvaluator()
    : hooks_(std::make_shared<THooks>()),
      variables_(new TEvalNamedValueList(true, true)),
      valuePool_(new TEvalValueList(true)),
      objects_(new TEvalObjectRegistry),
      ownsCollections_(true)
{
}

// Copies the parent's settings and shares its hooks and collection pointers. ownsCollections_
// stays false, so destroying this evaluator never clears the parent's collections; reduced mode,
// silence and the month range keep their defaults.
TEvaluator::TEvaluator(TEvaluator& parent, bool nested)
    : databaseType_(parent.databaseType_),
      databaseName_(parent.databaseName_),
      extendedMode_(parent.extendedMode_),
      hooks_(parent.hooks_),
      variables_(parent.variables_),
      valuePool_(parent.valuePool_),
      objects_(parent.objects_),
      isNested_(nested),
      runsFor_(&parent)
{
}

// Only RunNested calls it, once per block run.
[[gnu::always_inline]] inline void TEvaluator::ResetNested(TEvaluator& parent, bool nested)
{
    // Each shared member is compared before it is assigned, so reusing the spare for the same
    // parent (the usual case) does no reference counting. The values reset here are the defaults a
    // fresh nested evaluator would have.
    databaseType_ = parent.databaseType_;
    if (databaseName_.constData() != parent.databaseName_.constData() || databaseName_.size() != parent.databaseName_.size())
        databaseName_ = parent.databaseName_;
    reducedMode_ = false;
    extendedMode_ = parent.extendedMode_;
    forceMesDesdeHasta_ = false;
    mesDesde_ = -1;
    mesHasta_ = -1;
    silent_ = false;
    // The hooks can differ when the parent copied its own through WritableHooks, or when
    // WritableHooks released this idle evaluator's hooks to null.
    if (hooks_ != parent.hooks_)
        hooks_ = parent.hooks_;
    if (variables_.Get() != parent.variables_.Get())
        variables_ = parent.variables_;
    if (valuePool_.Get() != parent.valuePool_.Get())
        valuePool_ = parent.valuePool_;
    if (objects_.Get() != parent.objects_.Get())
        objects_ = parent.objects_;
    isNested_ = nested;
    runsFor_ = &parent;
}

// Only an owning evaluator clears the collections; spare_ and the other members are destroyed
// after this body.
TEvaluator::~TEvaluator()
{
    running_ = false;
    FreeCollections();
}

// Calling it again does nothing, because ownsCollections_ is cleared at the end; ShareCollections
// relies on this before it adopts another evaluator's collections.
void TEvaluator::FreeCollections()
{
    if (!ownsCollections_)
        return;
    // Variables first, then the pool: this clears every list and record, so
    // values and evaluators still holding them see empty collections, never
    // freed ones.
    variables_->Clear();
    valuePool_->Clear();
    try {
        objects_->Clear();
    } catch (const std::exception& e) {
        // Every entry is gone; a failure closing a table or a connection
        // must not stop the evaluator's own destruction.
        qWarning() << "TEvaluator:" << e.what();
    }
    // Drops this evaluator's references; evaluators that share the collections keep theirs through
    // the count.
    variables_ = TEvalPtr<TEvalNamedValueList>();
    valuePool_ = TEvalPtr<TEvalValueList>();
    objects_ = TEvalPtr<TEvalObjectRegistry>();
    ownsCollections_ = false;
}

// With no check installed this does nothing; a true answer becomes erInterrupted at the current
// token through the usual error path.
void TEvaluator::CheckInterruption()
{
    const auto& check = InterruptionCheck();
    if (check && check())
        RaiseError(erInterrupted);
}

// EvalStackExhausted measures against the base recorded by the thread's outermost run.
void TEvaluator::CheckStackDepth()
{
    if (EvalStackExhausted(tStackBase))
        RaiseTooDeep();
}

void TEvaluator::RaiseTooDeep()
{
    RaiseErrorText(erIndex, QStringLiteral("Demasiados niveles de anidamiento"));
}

void TEvaluator::SetExtendedMode(bool on)
{
    // Walks up the runsFor_ chain, so a block run two levels deep sets the mode on itself, its
    // parent and the root.
    for (TEvaluator* e = this; e; e = e->runsFor_)
        e->extendedMode_ = on;
}

void TEvaluator::SetMesDesde(int month)
{
    // Months outside 1..12 are ignored, and the previous value, -1 if never set, stays.
    if (month >= 1 && month <= 12)
        mesDesde_ = month;
}

void TEvaluator::SetMesHasta(int month)
{
    if (month >= 1 && month <= 12)
        mesHasta_ = month;
}

// Copy-on-write. Example: a root whose only other sharer is its idle spare sees use_count 2 and
// idle 1. It releases the spare's reference, the count drops to 1, and it edits in place with no
// copy; the spare takes the new hooks in ResetNested.
TEvaluator::THooks& TEvaluator::WritableHooks()
{
    // Idle kept nested evaluators do not count as sharers: they take the
    // hooks again when they next run.
    long idle = 0;
    // The walk follows the chain of spares and stops at the first one that is running or holds
    // other hooks.
    for (TEvaluator* kept = spare_.get(); kept && !kept->running_ && kept->hooks_ == hooks_; kept = kept->spare_.get())
        ++idle;
    if (idle > 0 && hooks_.use_count() == idle + 1) {
        for (TEvaluator* kept = spare_.get(); kept && !kept->running_ && kept->hooks_ == hooks_; kept = kept->spare_.get())
            kept->hooks_.reset();
    }
    // Any sharer that remains, such as the parent of a nested evaluator or a running spare, forces
    // a private copy, so the change never reaches it.
    if (hooks_.use_count() > 1)
        hooks_ = std::make_shared<THooks>(*hooks_);
    return *hooks_;
}

// Getters read the shared hooks; each setter, and EditDataSetList even when used only to read,
// goes through WritableHooks and may detach this evaluator's hooks.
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

// Reduced mode, silence and the month settings are not copied.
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
    // The other's datasets are appended to the list already here; existing entries are kept.
    for (int i = 0; i < other.hooks_->dataSets.Count(); ++i) {
        const TObjectEval& entry = other.hooks_->dataSets.Item(i);
        hooks.dataSets.Add(entry.Name, entry.ReadOnly, entry.DataSet);
    }
    // writeActual and moverControl are taken only when this evaluator has none of its own.
    if (!hooks.writeActual)
        hooks.writeActual = other.hooks_->writeActual;
    if (!hooks.moverControl)
        hooks.moverControl = other.hooks_->moverControl;
}

// Sharing with itself is a no-op; otherwise this evaluator clears what it owned and becomes a
// non-owning sharer, so it never clears the other's collections.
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
    // The registry is keyed by kind and name combined; a missing key gives a negative index.
    return objects_->IndexOf(TEvalObjectRegistry::Key(kind, name));
}

int TEvaluator::ExistingObjectIndex(const QString& kind, const QString& name) const
{
    const int index = FindObjectIndex(kind, name);
    if (index < 0)
        RaiseVlException(QStringLiteral("No existe el objeto '%1'").arg(TEvalObjectRegistry::Key(kind, name)));
    return index;
}

void TEvaluator::RaiseObjectTaken(const QString& kind, const QString& name)
{
    RaiseErrorText(erIndex, QStringLiteral("Ya existe un objeto de nombre '%1'").arg(TEvalObjectRegistry::Key(kind, name)));
}

void TEvaluator::RemoveObject(const QString& kind, const QString& name)
{
    objects_->RemoveAt(ExistingObjectIndex(kind, name));
}

void TEvaluator::RemoveObjectAt(int index)
{
    objects_->RemoveAt(index);
}

// Offsets are counted from the reading state's base.
int TEvaluator::Position() const
{
    return reading_ ? reading_->position - reading_->base : 0;
}

int TEvaluator::Line() const
{
    return reading_ ? reading_->line : 1;
}

int TEvaluator::Column() const
{
    return reading_ ? reading_->column : 1;
}

// The place of "params" is remembered while the variable table keeps its
// entries.
void TEvaluator::SetBlockParams(const TEvalValue& params)
{
    static const QString key = QStringLiteral("params");
    static TLookupCache cache;
    const int at = variables_->IndexOfNormalized(key, cache);
    if (at < 0)
        AddVariable(key, params);
    else
        variables_->Variable(at)->Value = params;
}

// A length of zero or less takes the whole text; a positive one takes only its first characters.
void TEvaluator::Evaluate(const QString& text, int length, TEvalValue& result)
{
    // A second run inside a run would overwrite the reading state the
    // first one returns to.
    if (running_)
        RaiseVlException(QStringLiteral("Error"));
    // Only the counted reference keeps the source alive through the run.
    const TEvalPtr<TEvalSource> source(new TEvalSource(length > 0 ? text.left(length) : text));
    Run(source.Get(), 0, source->Size(), result);
}

void TEvaluator::Run(TEvalSource* source, qint32 start, qint32 limit, TEvalValue& result)
{
    // Holds the source for the whole run, even if the value that supplied it goes away meanwhile.
    const TEvalPtr<TEvalSource> keep(source);
    // The outermost run marks where the stack use of scripts starts (also
    // for evaluators a host creates inside a run); nested runs inherit it.
    std::optional<TStackScope> stack;
    // A nested run happens only inside its parent's run, so the parent's reading state exists
    // here.
    const char* stackBase = runsFor_ ? runsFor_->reading_->stackBase : nullptr;
    if (!stackBase) {
        stack.emplace();
        stackBase = tStackBase;
    }
    TEvalReadState reading{source, start, limit, stackBase, start, 1, 1, start};
    // std::exchange consumes the resume position, so only the first nested run after a direct
    // partial run starts there; the replay is passed only when it has entries.
    if (runsFor_ && runsFor_->resumePosition_ >= 0) {
        reading.position = reading.tokenStart = std::exchange(runsFor_->resumePosition_, -1);
        reading.line = runsFor_->resumeLine_;
        reading.column = runsFor_->resumeColumn_;
        if (runsFor_->replay_ && !runsFor_->replay_->done.empty())
            reading.replay = runsFor_->replay_.get();
    }
    // Restores the run state on every exit, including exceptions that leave Run, such as
    // "Cancelado" or failures RaiseCaughtFailure does not map.
    struct TRunScope {
        TEvaluator& e;
        ~TRunScope()
        {
            // What was not met is of no use to a later run.
            if (e.reading_->replay)
                e.reading_->replay->done.clear();
            e.running_ = false;
            e.reading_ = nullptr;
        }
    } scope{*this};
    running_ = true;
    reading_ = &reading;
    // Clears the previous run's error, so ErrorCode describes only this run.
    errorCode_ = 0;
    errorText_.clear();
    errorStart_ = errorEnd_ = errorLine_ = errorColumn_ = 0;
    result = TEvalValue();
    // The inner catch maps arithmetic and conversion exceptions to recorded evaluation errors; the
    // outer one catches those and every other EEvalException. Any other exception leaves Run.
    try {
        try {
            result = ReadText(*this, reading, reducedMode_);
        } catch (...) {
            RaiseCaughtFailure();
        }
    } catch (const EEvalException&) {
        const TErrorWindow& errors = ErrorWindow();
        // Only a root, non-silent run offers the window; when it returns true, "Cancelado" leaves
        // Evaluate as an exception.
        if (errors.show && errors.window && !silent_ && !isNested_ && errors.window(*this))
            RaiseVlException(QStringLiteral("Cancelado"));
    }
    // A recorded error always empties the result, even a value set before the failure.
    if (errorCode_ != 0)
        result = TEvalValue();
}

// Three cases: reuse the idle spare, build the spare the first time, or build a temporary
// evaluator, freed on return, when the spare is itself running.
void TEvaluator::RunNested(TEvalSource* source, qint32 start, qint32 limit, bool moveErrors, TEvalValue& result)
{
    // The kept evaluator is taken unless it is still running (a block run
    // from inside one of its own blocks through the host).
    std::unique_ptr<TEvaluator> fresh;
    TEvaluator* kept = spare_.get();
    if (kept && !kept->running_)
        kept->ResetNested(*this, moveErrors);
    else if (!kept)
        kept = (spare_ = std::unique_ptr<TEvaluator>(new TEvaluator(*this, moveErrors))).get();
    else
        kept = (fresh = std::unique_ptr<TEvaluator>(new TEvaluator(*this, moveErrors))).get();
    TEvaluator& nested = *kept;
    nested.Run(source, start, limit, result);
    // A nested error is raised again here. With moveErrors the offsets move into this run's terms,
    // e.g. nested start 4, block start 120, base 0 gives 124. Otherwise the error sits at this
    // run's current token.
    if (nested.errorCode_ == 0)
        return;
    if (moveErrors)
        RecordError(nested.errorCode_, nested.errorText_, nested.errorStart_ + start - reading_->base, nested.errorEnd_ + start - reading_->base);
    RaiseErrorText(static_cast<TEvalError>(nested.errorCode_), nested.errorText_);
}

void TEvaluator::ExecuteBlock(const TEvalValue& block, TEvalValue& result)
{
    if (!running_)
        RaiseVlException(QStringLiteral("Error"));
    if (block.ValueType != TBloque)
        CheckType(block.ValueType, TBloque);
    // An empty block gives nothing without starting any run.
    if (block.Len == 0) {
        result = TEvalValue();
        return;
    }
    // A block made from another text (an earlier run, an evaluated text) has
    // no place in this source, so its error keeps this reading position.
    const TEvalPtr<TEvalSource> source(block.Source());
    // The direct plan is tried first; when it cannot finish the block, it may leave a resume
    // position that the nested run below takes up.
    if (RunBlockDirectly(*this, *source, static_cast<qint32>(block.Start), static_cast<qint32>(block.Start) + block.Len, result))
        return;
    // The nested run starts by emptying the result, as a direct run that
    // ends sets it.
    RunNested(source.Get(), static_cast<qint32>(block.Start), static_cast<qint32>(block.Start) + block.Len, source.Get() == reading_->source, result);
}

// Errors inside the text are reported at this run's current token, since its offsets belong to
// another source.
void TEvaluator::EvaluateText(const QString& text, TEvalValue& result)
{
    if (!running_)
        RaiseVlException(QStringLiteral("Error"));
    const TEvalPtr<TEvalSource> source(new TEvalSource(text));
    RunNested(source.Get(), 0, source->Size(), false, result);
}

// Always throws. A second error recorded during a run while one is already stored raises "Error
// doble" instead. Outside a run only the code and text are stored, and the positions keep their
// old values.
void TEvaluator::RecordError(quint8 code, const QString& text, qint32 start, qint32 end)
{
    if (running_ && errorCode_ != 0)
        RaiseVlException(QStringLiteral("Error doble"));
    errorCode_ = code;
    errorText_ = text;
    if (running_) {
        errorStart_ = start;
        errorEnd_ = end;
        errorLine_ = reading_->line;
        errorColumn_ = reading_->column;
    }
    throw EEvalException(code, text);
}

void TEvaluator::RaiseErrorText(TEvalError code, const QString& text)
{
    // The error spans from the start of the current token to the reading position, relative to the
    // base; outside a run both are 0.
    const qint32 start = reading_ ? reading_->tokenStart - reading_->base : 0;
    const qint32 end = reading_ ? reading_->position - reading_->base : 0;
    RecordError(code, text, start, end);
}

void TEvaluator::RaiseError(TEvalError code)
{
    RaiseErrorText(code, EvalErrorMessage(code));
}

void TEvaluator::RaiseError(TEvalError code, const QString& detail)
{
    RaiseErrorText(code, EvalErrorMessage(code) + QStringLiteral(": ") + detail);
}

// Must be called inside a catch handler, since it rethrows the active exception to sort it. The
// handlers are tried in order, and an exception that matches none leaves unchanged.
void TEvaluator::RaiseCaughtFailure()
{
    try {
        throw;
    } catch (const EZeroDivide&) {
        RaiseError(erZeroDivide);
    } catch (const ENegativeRoot&) {
        RaiseError(erNegativeRoot);
    } catch (const EMathError&) {
        RaiseError(erMath);
    } catch (const EConvertError& error) {
        RaiseErrorText(erIndex, error.Message());
    }
}

QString TEvaluator::ErrorMessage(quint8 code)
{
    return EvalErrorMessage(code);
}

void TEvaluator::CheckType(quint8 found, quint8 expected)
{
    if (found != expected)
        RaiseError(erType, QStringLiteral("se esperaba ") + TypeDescription(expected) + QStringLiteral(", se encontró ") + TypeDescription(found));
}

// The expected names are joined with " o " in the order given.
void TEvaluator::CheckTypeIn(quint8 found, std::initializer_list<quint8> allowed)
{
    if (std::find(allowed.begin(), allowed.end(), found) != allowed.end())
        return;
    QStringList names;
    for (quint8 type : allowed)
        names << TypeDescription(type);
    RaiseError(erType, QStringLiteral("se esperaba ") + names.join(QStringLiteral(" o ")) + QStringLiteral(", se encontró ") + TypeDescription(found));
}

void TEvaluator::RejectType(quint8 type)
{
    RaiseError(erType, QStringLiteral("no se acepta ") + TypeDescription(type));
}

// Example: allowed {1, 2, 3} with no arguments builds "1,2 ó 3": a comma before the middle counts,
// " ó " before the last, giving "se esperaba 1,2 ó 3, se encontró 0".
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
    RaiseError(erArgCount, QStringLiteral("se esperaba ") + counts + QStringLiteral(", se encontró ") + QString::number(args.Count()));
}

// When the count does not match it checks nothing, so a CheckArgCount call should come first;
// TNada leaves a position unchecked.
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

// Lists and records get a new empty container, and other types only carry their type. Every value
// is added to the pool, which the owner clears in FreeCollections.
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
        RaiseError(erVariable, name);
    return variable;
}

TEvalValue TEvaluator::GetVariableValue(const QString& name)
{
    return GetVariable(name)->Value;
}

// Adds the variable when the name is missing, so it never raises for an unknown name.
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

// An existing variable keeps its type and value; a new list or record gets its own pooled
// collection.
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
        RaiseError(erVariable, name);
    variables_->Delete(at);
}

// Patterns are separated by ';'. A pattern ending in '*' matches every variable whose first
// characters equal the rest after NormalizeName; any other pattern must name one variable. A
// pattern that matches nothing raises erVariable.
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
            RaiseError(erVariable, pattern);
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

// The type is checked first, so a value that is not a number raises erType and is never read as
// one.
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
