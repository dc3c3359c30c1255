// The compiled form of a block that runs without the reader (DirectBlock.h):
// nodes for its operands, its statements, and where the reader takes over.
// Internal to the evaluator: the compiler (DirectPlan.cpp) makes plans, the
// runner (DirectBlock.cpp) runs them.
#pragma once

#include "evaluator/core/DirectBlock.h"
#include "evaluator/core/EvalValue.h"
#include "evaluator/core/Keywords.h"

#include <vector>

class TEvalSource;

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
    bool fieldsInOrder = false; // a record's: its names sorted by key, each once
    // Calls, collections and si forms: where the first token starts and the
    // reading state after the last one, for a reader that takes their value.
    qint32 start = 0;
    TEvalResume past;
};

// A record's field: its name as written, the name's key, and which of the
// record's values (in the order written) it takes.
struct TFieldName {
    QString text;
    QString key;
    int value = 0;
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
    bool replays = false;    // an expression whose value is not the one thing it does
    TTokenPlace end;         // the token that ends the statement
    TEvalResume resume;      // the reading state before the statement
};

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

// Compiles the block [start, limit) of `source`, read with the scanning
// flags `flags`, into `plan`, whose limit and rest are already set: as many
// statements as the plans cover, from the first on.
void CompilePlan(TEvalSource& source, qint32 start, qint32 limit, quint8 flags, TDirectPlan& plan);
