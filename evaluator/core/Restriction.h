// Restrictions: a small language saying which values are acceptable, such
// as ">= 10 & < 20 ; 50..60 ; !(0)". A restriction is parsed into a tree of
// operator nodes and the tree is checked against one value; how a constant
// compares with the value is the one virtual step, so other kinds of values
// can reuse the parser and the check.
#pragma once

#include "evaluator/core/EvalValue.h"

#include <QString>

#include <memory>
#include <vector>

// Token codes; a node's Kind is the code of the token that made it.
enum TRestrictionToken : int {
    rtEnd = 0,
    rtNothing = 1, // never produced
    rtChar = 2,    // an apostrophe, a lone "." or "[" where a token starts
    rtConstant = 3,
    rtOpen = 4,
    rtClose = 5,
    rtRange = 6,
    rtEqual = 7,
    rtNotEqual = 8,
    rtGreater = 9,
    rtLess = 10,
    rtGreaterEqual = 11,
    rtLessEqual = 12,
    rtOr = 13,
    rtAnd = 14,
    rtNot = 15,
    rtEmpty = 16, // "[]", never satisfied
};

struct TOperador;
using TListaOperadores = std::vector<std::unique_ptr<TOperador>>;

// One node of a parsed restriction.
struct TOperador {
    explicit TOperador(int kind, QString text = QString()) : Kind(kind), Text(std::move(text)) {}

    int Kind;
    QString Text; // the constant of a value node as written; empty otherwise
    TListaOperadores Children;
};

class TParserRestriccionBase {
public:
    explicit TParserRestriccionBase(QString restriction = QString());
    virtual ~TParserRestriccionBase() = default;

    const QString& Restriction() const { return restriction_; }
    void SetRestriction(const QString& restriction) { restriction_ = restriction; }

    // Negative, zero or positive as the checked value is below, equal to or
    // above the constant. The base has no value and answers 0.
    virtual int Compare(const QString& constant) const;

    // Parses Restriction (again on every call) and checks it. Errors in the
    // text or in a tree's shape are EVlExceptions with the message alone.
    bool Matches() const;
    // Checks a tree, built by the parser or by hand.
    bool Matches(const TOperador& root) const;

    // Parses the text and appends its root node to the list. Nesting of
    // "(" and "!" is limited to 200 levels.
    static void ParseRestriction(const QString& text, TListaOperadores& list);

private:
    QString restriction_;
};

// Checks a script value: numbers, texts, logical values and dates.
class TParserRestricionEvaluador : public TParserRestriccionBase {
public:
    TParserRestricionEvaluador(const TEvalValue& value, const QString& restriction);

    const TEvalValue& Value() const { return value_; }

    int Compare(const QString& constant) const override;

private:
    TEvalValue value_;
};
