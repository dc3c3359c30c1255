// The script evaluator component: the host's API. A run reads the script
// once, evaluating each construct as it is read (EvalReader.h); blocks are
// slices of the source run by cheap nested evaluators that share the
// variables and the value pool of the one that owns them. The built-in
// functions see the evaluator through their own view (BuiltinSupport.h).
#pragma once

#include "evaluator/core/EvalDataHooks.h"
#include "evaluator/core/EvalError.h"
#include "evaluator/core/EvalHost.h"
#include "evaluator/core/EvalValue.h"
#include "evaluator/core/ObjectRegistry.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <span>

class TEvaluator;
class TEvalSource;
struct TEvalReadState;
struct TEvalReplay;
struct TEvalReplayed;
struct TEvalResume;
using TEvalGetValueEvent = std::function<TEvalValue(TEvaluator* sender, const TEvalValueList& evl)>;
using TEvalFindFunctionEvent = std::function<bool(TEvaluator* sender, const QString& fn, int& idFn)>;
using TEvalExecFunctionEvent = std::function<TEvalValue(TEvaluator* sender, int idFn, const TEvalValueList& args)>;
using TMoverControlEvent = std::function<void(TEvaluator* sender, int aNumero, bool aSiguiente)>;

// Process-wide: asked between the turns of loops and of long built-in work
// (LAplica, Clona); true interrupts the run with error 1. A program with
// windows installs the Ctrl+Break check, vlscript its Ctrl+C.
void SetInterruptionCheck(std::function<bool()> check);

// Process-wide, off by default: a failing run that is neither silent nor
// nested shows the error window. The window is installed by the debugger
// unit; it returns true when the user aborts, which raises "Cancelado".
bool ShowEvaluatorErrors();
void SetShowEvaluatorErrors(bool on);
void SetEvaluatorErrorWindow(std::function<bool(TEvaluator& evaluator)> window);

// Process-wide, on by default: simple blocks run from a compiled plan
// (DirectBlock.h). Off, every block runs in the reader; the switch is there
// for checking that both ways give the same outcome.
bool DirectBlockRuns();
void SetDirectBlockRuns(bool on);

class TEvaluator {
public:
    TEvaluator();
    ~TEvaluator();
    TEvaluator(const TEvaluator&) = delete;
    TEvaluator& operator=(const TEvaluator&) = delete;

    // Settings.
    TEvDatabaseType DatabaseType() const { return databaseType_; }
    void SetDatabaseType(TEvDatabaseType type) { databaseType_ = type; }
    const QString& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString& name) { databaseName_ = name; }
    TVlConnectionCS* SQLConnection() const;
    void SetSQLConnection(TVlConnectionCS* connection);
    // The named datasets; editing gives this evaluator its own copy when it
    // shares the list with the evaluator it runs a block for.
    const TObjectEvalList& DataSetList() const;
    TObjectEvalList& EditDataSetList();
    bool ReducedMode() const { return reducedMode_; }
    void SetReducedMode(bool on) { reducedMode_ = on; }
    bool ExtendedMode() const { return extendedMode_; }
    // Reaches the evaluators a nested one runs for, so a change made inside
    // a block or an evaluated text lasts after it.
    void SetExtendedMode(bool on);
    bool ForceMesDesdeHasta() const { return forceMesDesdeHasta_; }
    void SetForceMesDesdeHasta(bool on) { forceMesDesdeHasta_ = on; }
    int MesDesde() const { return mesDesde_; }
    void SetMesDesde(int month);
    int MesHasta() const { return mesHasta_; }
    void SetMesHasta(int month);
    bool Silent() const { return silent_; }
    void SetSilent(bool on) { silent_ = on; }

    // Host events.
    const TEvalGetValueEvent& OnGetValue() const;
    void SetOnGetValue(TEvalGetValueEvent handler);
    const TEvalFindFunctionEvent& OnFindFunction() const;
    void SetOnFindFunction(TEvalFindFunctionEvent handler);
    const TEvalExecFunctionEvent& OnExecFunction() const;
    void SetOnExecFunction(TEvalExecFunctionEvent handler);
    const TGetActualEvent& OnGetActual() const;
    void SetOnGetActual(TGetActualEvent handler);
    const TWriteActualEvent& OnWriteActual() const;
    void SetOnWriteActual(TWriteActualEvent handler);
    const TObjectEvent& OnObject() const;
    void SetOnObject(TObjectEvent handler);
    const TMoverControlEvent& OnMoverControl() const;
    void SetOnMoverControl(TMoverControlEvent handler);
    // Where Imprimir writes; none by default, and then printing does nothing.
    TEvalPrintTarget* PrintTarget() const;
    void SetPrintTarget(TEvalPrintTarget* target);

    // Runs a whole script; `length` 0 means the whole text. Evaluation
    // errors never leave: the result is nothing and ErrorCode() tells.
    void Evaluate(const QString& text, int length, TEvalValue& result);
    // Only while running.
    void EvaluateText(const QString& text, TEvalValue& result);
    void ExecuteBlock(const TEvalValue& block, TEvalValue& result);

    void CopySettings(const TEvaluator& other);
    void ShareCollections(TEvaluator& other);

    // Run state. Position, Line and Column tell where reading stands
    // during a run (0, 1 and 1 outside one).
    bool Running() const { return running_; }
    bool IsNested() const { return isNested_; }
    bool OwnsCollections() const { return ownsCollections_; }
    int Position() const;
    int Line() const;
    int Column() const;
    quint8 ErrorCode() const { return errorCode_; }
    const QString& ErrorText() const { return errorText_; }
    int ErrorStart() const { return errorStart_; }
    int ErrorEnd() const { return errorEnd_; }
    int ErrorLine() const { return errorLine_; }
    int ErrorColumn() const { return errorColumn_; }

    // The one error path: records code, text and the position of the
    // current token, then raises. The text is the code's message, and
    // ": " and the detail when one is given.
    [[noreturn]] void RaiseError(TEvalError code);
    [[noreturn]] void RaiseError(TEvalError code, const QString& detail);
    // An error with a text of its own: a built-in's message, a host's error,
    // a conversion's message.
    [[noreturn]] void RaiseErrorText(TEvalError code, const QString& text);
    // Inside a catch: the arithmetic and conversion failures of the value
    // routines become their evaluation errors at the current token; any
    // other exception goes on.
    [[noreturn]] void RaiseCaughtFailure();
    static QString ErrorMessage(quint8 code);
    void CheckType(quint8 found, quint8 expected);
    void CheckTypeIn(quint8 found, std::initializer_list<quint8> allowed);
    [[noreturn]] void RejectType(quint8 type);
    void CheckArgCount(const TEvalValueList& args, std::initializer_list<int> allowed);
    void CheckArgTypes(const TEvalValueList& args, std::initializer_list<quint8> expected);

    // Values and variables.
    TEvalNamedValueList& Variables() const { return *variables_; }
    TEvalValueList& ValuePool() const { return *valuePool_; }
    TEvalValue NewCollection(quint8 type);
    TEvalVariable* FindVariable(const QString& name) const;
    int VariableIndex(const QString& name) const;
    TEvalVariable* GetVariable(const QString& name);
    TEvalValue GetVariableValue(const QString& name);
    TEvalVariable* SetVariable(const QString& name, const TEvalValue& value);
    TEvalVariable* AddVariable(const QString& name, const TEvalValue& value);
    // The arguments of a block call, in the variable "params".
    void SetBlockParams(const TEvalValue& params);
    void DeclareVariable(const QString& name, quint8 type);
    void DeleteVariable(const QString& name);
    void SelectVariables(TEvalNamedValueList& target, const QString& patterns);
    const QString& VariablePrefix() const;
    void SetVariablePrefix(const QString& prefix);
    // Objects scripts open by name, shared like the variables. A taken key
    // is error 2, and an owned object offered under it is destroyed.
    template <class T>
    void RegisterObject(const QString& kind, const QString& name, TEvalObjectMode mode, T* object)
    {
        if (!objects_->Add(TEvalObjectRegistry::Key(kind, name), mode, object))
            RaiseObjectTaken(kind, name);
    }
    int FindObjectIndex(const QString& kind, const QString& name) const;
    // EVlException "No existe el objeto '<key>'" when missing.
    template <class T>
    T* GetRegisteredObject(const QString& kind, const QString& name) const
    {
        return objects_->Object<T>(ExistingObjectIndex(kind, name));
    }
    void RemoveObject(const QString& kind, const QString& name);
    void RemoveObjectAt(int index);
    TEvalObjectRegistry& ObjectRegistry() const { return *objects_; }
    double AsNumber(const TEvalValue& value);
    QString AsText(const TEvalValue& value);

    // Value rules shared by the operators and the built-ins; their
    // algorithms are in ValueRules.cpp.
    bool ValuesEqual(const TEvalValue& a, const TEvalValue& b);
    // Negative, zero or positive.
    int CompareValues(const TEvalValue& a, const TEvalValue& b);
    TEvalValue DeepCopy(const TEvalValue& value);

private:
    friend struct TEvalReader;
    friend struct TValueRules;
    friend class TBuiltinCall;
    friend bool RunBlockDirectly(TEvaluator&, TEvalSource&, qint32, qint32, TEvalValue&);
    friend class TLoopBlock;
    friend void RunLoop(TEvaluator&, const TEvalValue&, const TEvalValue&, bool);

    // The host's events and objects, shared with nested evaluators until
    // one of them changes.
    struct THooks {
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

    TEvaluator(TEvaluator& parent, bool nested);
    // Makes a kept nested evaluator as a fresh one for `parent` would be.
    void ResetNested(TEvaluator& parent, bool nested);
    void Run(TEvalSource* source, qint32 start, qint32 limit, TEvalValue& result);
    void RunNested(TEvalSource* source, qint32 start, qint32 limit, bool moveErrors, TEvalValue& result);
    [[noreturn]] void RecordError(quint8 code, const QString& text, qint32 start, qint32 end);
    // Between the turns of a loop: error 1 when the interruption check
    // says the user wants the run stopped.
    void CheckInterruption();
    // Scripts and the value rules recurse through the C++ stack; past the
    // budget a run fails with error 2 instead of overflowing.
    void CheckStackDepth();
    [[noreturn]] void RaiseTooDeep();
    THooks& WritableHooks();
    void FreeCollections();
    int ExistingObjectIndex(const QString& kind, const QString& name) const;
    [[noreturn]] void RaiseObjectTaken(const QString& kind, const QString& name);

    // Settings.
    TEvDatabaseType databaseType_ = evBDE;
    QString databaseName_;
    bool reducedMode_ = false;
    bool extendedMode_ = true;
    bool forceMesDesdeHasta_ = false;
    int mesDesde_ = -1;
    int mesHasta_ = -1;
    bool silent_ = false;
    std::shared_ptr<THooks> hooks_;

    // Collections.
    // Counted, so that an evaluator sharing them never outlives them; the
    // owner empties them when it goes.
    TEvalPtr<TEvalNamedValueList> variables_;
    TEvalPtr<TEvalValueList> valuePool_;
    TEvalPtr<TEvalObjectRegistry> objects_;
    bool ownsCollections_ = false;

    // Run state.
    bool running_ = false;
    bool isNested_ = false;
    TEvaluator* runsFor_ = nullptr; // the evaluator a nested one runs a block or text for
    TEvalReadState* reading_ = nullptr; // where reading stands, during a run
    // The nested evaluator of the last block or text run, kept for the next
    // one: a block call then costs no construction.
    std::unique_ptr<TEvaluator> spare_;
    // Where the next nested run starts reading when a block's first
    // statements ran directly: position, line and column; none when the
    // position is negative. Kept here, not passed down, so that block runs
    // take no more stack.
    qint32 resumePosition_ = -1;
    qint32 resumeLine_ = 1;
    qint32 resumeColumn_ = 1;
    // What the statement at the resume position had done before it
    // stopped short, for the next nested run to take instead of redoing.
    std::unique_ptr<TEvalReplay> replay_;
    // The next nested run of the block at `start` reads from `at`, taking
    // the values of what `done` holds.
    void ResumeAt(const TEvalResume& at, qint32 start, std::span<TEvalReplayed> done);

    // Last error.
    quint8 errorCode_ = 0;
    QString errorText_;
    qint32 errorStart_ = 0;
    qint32 errorEnd_ = 0;
    qint32 errorLine_ = 0;
    qint32 errorColumn_ = 0;
};
