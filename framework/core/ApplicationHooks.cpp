/*
 * Routes caught errors and warnings to the installed hook, or else to the message log under the
 * application's name.
 */
#include "framework/core/ApplicationHooks.h"

#include "framework/core/Exceptions.h"
#include "framework/core/MessageLog.h"

#include <QCoreApplication>

std::function<void(const std::exception&)> ApplicationExceptionHook;
std::function<void(const QString&)> ApplicationWarningHook;

void HandleApplicationException(const std::exception& error)
{
    // EAbort is dropped before any hook sees it.
    if (dynamic_cast<const EAbort*>(&error))
        return;
    if (ApplicationExceptionHook) {
        ApplicationExceptionHook(error);
        return;
    }
    // The framework's own exceptions give their Message(); any other exception gives what(), read
    // as UTF-8.
    const auto* own = dynamic_cast<const Exception*>(&error);
    WriteMessageLog(own ? own->Message() : QString::fromUtf8(error.what()), mtError,
        QCoreApplication::applicationName());
}

void ShowApplicationWarning(const QString& text)
{
    if (ApplicationWarningHook) {
        ApplicationWarningHook(text);
        return;
    }
    WriteMessageLog(text, mtWarning, QCoreApplication::applicationName());
}
