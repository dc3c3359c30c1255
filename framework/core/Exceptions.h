// The exception family of the system. Every failure meant for the user is an
// exception carrying a Spanish message; the application's guard shows it.
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Base of every exception the system raises.
class Exception : public std::exception {
public:
    explicit Exception(QString message);

    const QString& Message() const { return message_; }
    const char* what() const noexcept override;

private:
    QString message_;
    QByteArray utf8_;
};

// A silent abort: it unwinds the work in hand and is never shown.
class EAbort : public Exception {
public:
    EAbort();
};

// A text that does not convert to the value asked for.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Floating-point faults, detected by hand since C++ raises none.
class EMathError : public Exception {
public:
    using Exception::Exception;
};

class EZeroDivide : public EMathError {
public:
    using EMathError::EMathError;
};

// A negative number raised to a fractional power.
class ENegativeRoot : public EMathError {
public:
    ENegativeRoot();
};

// The framework's error for rule violations meant for the user.
class EVlException : public Exception {
public:
    using Exception::Exception;
};

[[noreturn]] void RaiseVlException(const QString& text);
// "Error interno", followed by ": " and the detail when one is given.
[[noreturn]] void RaiseInternalError(const QString& detail = QString());
