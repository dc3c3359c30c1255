// The dialog built-ins' windows: the framework's Spanish message boxes and an
// input box. A program with a display installs it with SetEvalUserInterface.
#pragma once

#include "evaluator/core/EvalHost.h"

class TEvalDialogs : public TEvalUserInterface {
public:
    // An information box with "Aceptar"; it leaves its entry in the log.
    void ShowMessage(const QString& text) override;
    // An input box with "Aceptar" and "Cancelar".
    bool AskText(const QString& caption, const QString& prompt, QString& answer) override;
    // A confirmation box with "Sí", "No" and "Cancelar"; closing it cancels.
    TEvalConfirmation Confirm(const QString& text) override;
    // A confirmation box with the given buttons; closing it gives -1.
    int Choose(const QString& text, const QStringList& buttons) override;
};
