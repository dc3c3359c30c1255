// The two command lines of the VNC server program: start it, then make it
// connect out. The connect address comes from a remote document, so it is
// always exactly one argument and never an option of the server.
#pragma once

#include <QString>
#include <QStringList>

struct TServerCommand {
    QString commandLine; // as the user would type it, for reading and logs
    QString program;
    QStringList arguments;
};

// "WinVnc4.exe" when the folder is blank, else inside that folder.
QString ServerPath(const QString& serverFolder);

// serverPath -noconsole startArgs
TServerCommand StartServerCommand(const QString& serverPath, const QString& startArgs);
// serverPath -connect address connectArgs. Blanks around the address only
// separate it; an address that is not one valid host[:port] raises the
// server start error naming it.
TServerCommand ConnectServerCommand(const QString& serverPath, const QString& address, const QString& connectArgs);

// Starts the command without waiting; raises the server start error when it
// cannot be started.
void RunServerCommand(const TServerCommand& command);
