/*
 * Names the message types and appends one dated entry per message to a file named after the
 * executable.
 */
#include "framework/core/MessageLog.h"

#include "framework/core/AppPaths.h"
#include "framework/core/DateNumbers.h"
#include "framework/core/SpanishLocale.h"

#include <QFile>

QString MessageTypeCaption(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStringLiteral("Aviso");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Información");
    case mtConfirmation: return QStringLiteral("Confirmación");
    case mtCustom: break;
    }
    return QString();
}

void WriteMessageLog(const QString& text, TMsgDlgType type, const QString& windowTitle)
{
    QFile log(ExecutableSiblingPath(QStringLiteral(".MSG")));
    // When the file cannot be opened, nothing is logged and no error is raised.
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString crlf = QStringLiteral("\r\n");
    // An entry is "date : caption", the quoted window title, the text and a "---" line, each ended
    // by CRLF and written as UTF-8; mtCustom leaves out the caption line.
    QString entry = DateTimeToStr(Now()) + QStringLiteral(" : ");
    if (type != mtCustom)
        entry += MessageTypeCaption(type) + crlf;
    entry += u'\'' + windowTitle + u'\'' + crlf;
    entry += text + crlf + QStringLiteral("---") + crlf;
    log.write(entry.toUtf8());
    log.flush();
}
