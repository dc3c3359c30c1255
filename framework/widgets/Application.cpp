/*
 * Installs the application's error and warning hooks for the lifetime of the QApplication and
 * shows exceptions in a plain-text critical box with a single accept button.
 */
#include "framework/widgets/Application.h"

#include "framework/core/ApplicationHooks.h"
#include "framework/core/Exceptions.h"
#include "framework/widgets/MessageDialogs.h"

#include <QMessageBox>
#include <QPushButton>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    ApplicationExceptionHook = [](const std::exception& error) { ShowException(error); };
    ApplicationWarningHook = [](const QString& text) { MessageDialog(text, mtWarning, mbOK, 0); };
}

TApplication::~TApplication()
{
    // Cleared so the hooks do not stay set past the application's lifetime.
    ApplicationExceptionHook = nullptr;
    ApplicationWarningHook = nullptr;
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    // An exception escaping an event handler is reported here and the event counted as handled, so
    // the event loop keeps running.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return true;
    }
}

QString ApplicationTitle()
{
    return QCoreApplication::applicationName();
}

QString WithFinalStop(const QString& message)
{
    // Compares code units with '.': a message ending in a letter, digit or ':' gets a stop, while
    // one ending in '.', '!' or ')' does not.
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void ShowException(const std::exception& error)
{
    // An EAbort is silent and shows no box.
    if (dynamic_cast<const EAbort*>(&error))
        return;
    const auto* own = dynamic_cast<const Exception*>(&error);
    const QString message = own ? own->Message() : QString::fromUtf8(error.what());
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), WithFinalStop(message));
    // An error may quote a server or a file: never markup or links.
    box.setTextFormat(Qt::PlainText);
    box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
    box.exec();
}

void ShowCurrentException()
{
    try {
        // Rethrows the exception being handled, so this must be called from inside a catch block;
        // anything not derived from std::exception is reported as an unknown error.
        throw;
    } catch (const std::exception& error) {
        HandleApplicationException(error);
    } catch (...) {
        HandleApplicationException(Exception(QStringLiteral("Error desconocido")));
    }
}
