// Evaluation errors: their codes, the message of each code and the
// exceptions that carry them. Errors are raised through the evaluator's
// RaiseError, which records where reading stood.
#pragma once

#include "framework/core/Exceptions.h"

#include <QString>

// Named after the message of each code.
enum TEvalError : quint8 {
    erNone = 0,
    erInterrupted = 1,
    erIndex = 2, // also a conversion's and the built-ins' own messages
    erSyntaxExpected = 3,
    erSyntaxUnexpected = 4,
    erNumber = 5,
    erText = 6,
    erDate = 7,
    erTime = 8,
    erDateTime = 9,
    erType = 10,
    erVariable = 11,
    erField = 12,
    erFunction = 13,
    erArgCount = 14,
    erZeroDivide = 15,
    erOverflow = 16,
    erUnderflow = 17,
    erNegativeRoot = 18,
    erMath = 19,
};
constexpr int EvalErrorCount = 20;

// "Proceso interrumpido por el usuario", "Indice erróneo", ...; empty for
// erNone and for codes outside the table (a host's own).
QString EvalErrorMessage(quint8 code);

// Every evaluation error; the message is the evaluator's ErrorText.
class EEvalException : public Exception {
public:
    EEvalException(quint8 code, const QString& message) : Exception(message), code_(code) {}
    quint8 Code() const { return code_; }

private:
    quint8 code_;
};

// Raised by a host inside OnGetValue or OnExecFunction to report an
// evaluation error with its own code and message.
class EEvalEventError : public EAbort {
public:
    EEvalEventError(const QString& message, quint8 code) : text_(message), code_(code) {}
    const QString& Text() const { return text_; }
    quint8 Code() const { return code_; }

private:
    QString text_;
    quint8 code_;
};
