/*
 * Builds each exception's message and raises the framework's user-facing errors, both of which
 * travel as EVlException.
 */
#include "framework/core/Exceptions.h"

Exception::Exception(QString message)
    : message_(std::move(message)), utf8_(message_.toUtf8())
{
}

const char* Exception::what() const noexcept
{
    return utf8_.constData();
}

EAbort::EAbort() : Exception(QStringLiteral("Operation aborted")) {}

ENegativeRoot::ENegativeRoot() : EMathError(QStringLiteral("Raíz negativa")) {}

void RaiseVlException(const QString& text)
{
    throw EVlException(text);
}

void RaiseInternalError(const QString& detail)
{
    QString message = QStringLiteral("Error interno");
    if (!detail.isEmpty())
        message += QStringLiteral(": ") + detail;
    throw EVlException(message);
}
