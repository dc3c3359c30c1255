// The message log "<executable name>.MSG", in which every message shown to
// the user leaves an entry. Needs no widgets, so windowless code can log.
#pragma once

#include <QString>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// "Aviso", "Error", "Información", "Confirmación"; empty for mtCustom.
QString MessageTypeCaption(TMsgDlgType type);

// Appends one entry naming the window the message belongs to; every
// failure is ignored.
void WriteMessageLog(const QString& text, TMsgDlgType type, const QString& windowTitle);
